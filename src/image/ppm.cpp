// Reading raw PPM files into 8-bit RGB pixel buffers.

#include "image/ppm.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "messages/messages.h"
#include "platform/platform.h"

void PixelBufferDeleter::operator()(unsigned char* pixels) const noexcept {
    std::free(pixels);
}

namespace {

constexpr long long MAX_SAMPLE_VALUE = 65535;

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The header is read a character at a time through stdio, counting what it takes, so that the
// pixels can then be read straight from where it ended.
struct HeaderSource {
    std::FILE* file;
    long consumed = 0;

    int next() {
        const int c = std::getc(file);
        if (c != EOF) ++consumed;
        return c;
    }
};

// Reads at most LINE_BUFFER_SIZE - 1 characters, stopping after a newline, as fgets would.
// Returns how many characters arrived, or -1 when the file ended (or failed) before the first.
int readLinePiece(HeaderSource& source, char (&line)[LINE_BUFFER_SIZE]) {
    int length = 0;
    while (length < LINE_BUFFER_SIZE - 1) {
        const int c = source.next();
        if (c == EOF) break;
        line[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return length == 0 ? -1 : length;
}

void skipRestOfLine(HeaderSource& source) {
    int c = 0;
    do {
        c = source.next();
    } while (c != EOF && c != '\n');
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Converts up to `wanted` signed decimals from [begin, end) the way sscanf's "%d %d %d" does:
// white space before each number is skipped and the scan stops at the first character that does
// not fit. Unlike sscanf it has defined behaviour for a number too long for an int: the value
// saturates beyond the int range, so range checks later refuse it.
int scanHeaderNumbers(const char* begin, const char* end, long long* values, int wanted) {
    constexpr long long SATURATED = 1LL << 40;
    const char* p = begin;
    int converted = 0;
    while (converted < wanted) {
        while (p != end && isSpace(*p)) ++p;
        const bool negative = p != end && *p == '-';
        const char* digits = p != end && (*p == '+' || *p == '-') ? p + 1 : p;
        if (digits == end || !isDigit(*digits)) break;
        long long magnitude = 0;
        for (p = digits; p != end && isDigit(*p); ++p) {
            if (magnitude < SATURATED) magnitude = magnitude * 10 + (*p - '0');
        }
        values[converted++] = negative ? -magnitude : magnitude;
    }
    return converted;
}

bool inRange(long long value, long long low, long long high) {
    return value >= low && value <= high;
}

void reportNotRawPpm(const char* path) {
    writeLine(StandardStream::error, "%s: Not a raw PPM file\n", path);
}

void reportSystemError(const char* path, int error) {
    writeLine(StandardStream::error, "%s: %s\n", path, std::strerror(error));
}

// Scaled value for every sample 0..maxValue (and a sample above the maximum counts as the maximum),
// rounded to nearest.
std::vector<unsigned char> makeScaleTable(long long maxValue, std::size_t entries) {
    std::vector<unsigned char> table(entries);
    for (std::size_t sample = 0; sample < entries; ++sample) {
        const long long clamped =
            static_cast<long long>(sample) < maxValue ? static_cast<long long>(sample) : maxValue;
        table[sample] = static_cast<unsigned char>((2 * clamped * 255 + maxValue) / (2 * maxValue));
    }
    return table;
}

// Reads pixel bytes from where the header ended, at that offset and past stdio's buffer.
class PixelSource {
  public:
    PixelSource(std::FILE* file, std::int64_t offset) : file(file), offset(offset) {}

    // Returns how many of `count` bytes arrived before the end of the file (or an error).
    std::size_t read(unsigned char* bytes, std::size_t count) {
        const std::size_t done = readAt(file, offset, bytes, count);
        offset += static_cast<std::int64_t>(done);
        return done;
    }

    // Whether fewer than `bytes` bytes are left, as far as the file's size tells.
    [[nodiscard]] bool holdsLessThan(std::size_t bytes) const {
        const std::int64_t size = openFileSize(file);
        return size < offset || static_cast<std::size_t>(size - offset) < bytes;
    }

  private:
    std::FILE* file;
    std::int64_t offset;
};

// One byte per sample. Returns how many samples arrived.
std::size_t readByteSamples(PixelSource& source, unsigned char* pixels, std::size_t count,
                            long long maxValue) {
    const std::size_t arrived = source.read(pixels, count);
    if (maxValue != 255) {
        const std::vector<unsigned char> scale = makeScaleTable(maxValue, 256);
        for (std::size_t i = 0; i < arrived; ++i) pixels[i] = scale[pixels[i]];
    }
    return arrived;
}

// Two bytes per sample, most significant first. Read in chunks so a 16-bit file needs no second
// buffer of its whole size. Returns how many whole samples arrived.
std::size_t readWordSamples(PixelSource& source, unsigned char* pixels, std::size_t count,
                            long long maxValue) {
    const std::vector<unsigned char> scale = makeScaleTable(maxValue, 65536);
    constexpr std::size_t CHUNK_SAMPLES = 16384;
    unsigned char chunk[2 * CHUNK_SAMPLES];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t want = count - done < CHUNK_SAMPLES ? count - done : CHUNK_SAMPLES;
        const std::size_t samples = source.read(chunk, 2 * want) / 2;
        for (std::size_t i = 0; i < samples; ++i) {
            pixels[done + i] = scale[(static_cast<unsigned>(chunk[2 * i]) << 8) | chunk[2 * i + 1]];
        }
        done += samples;
        if (samples < want) break;
    }
    return done;
}

// Opens the image if it is a regular file, without waiting on it (a FIFO would otherwise block
// the animation). Reports the failure and returns no file.
File openImage(const char* path) {
    OpenFailure failure = OpenFailure::none;
    File file(openRegularFile(path, &failure));
    if (failure == OpenFailure::system) reportSystemError(path, errno);
    if (failure == OpenFailure::notRegular) reportNotRawPpm(path);
    return file;
}

}  // namespace

PixelBuffer readPpm(const char* path, int* width, int* height, bool* whole, std::string* comments) {
    File file = openImage(path);
    if (!file) return nullptr;

    HeaderSource header{file.get()};
    char line[LINE_BUFFER_SIZE];
    int length = readLinePiece(header, line);
    if (length < 2 || line[0] != 'P' || line[1] != '6') {
        reportNotRawPpm(path);
        return nullptr;
    }

    // width, height, maximum sample value
    long long numbers[3] = {0, 0, 0};
    int headerCount = 0;
    std::string commentLines;
    // Numbers on the magic line itself ("P6 512 512 255") count like those on any header line.
    if (length > 2 && isSpace(line[2])) {
        headerCount += scanHeaderNumbers(line + 2, line + length, numbers, 3);
    }
    while (headerCount < 3) {
        length = readLinePiece(header, line);
        if (length < 0) {
            reportNotRawPpm(path);
            return nullptr;
        }
        if (line[0] == '#') {
            commentLines.append(line, static_cast<std::size_t>(length));
            if (line[length - 1] != '\n') {
                skipRestOfLine(header);
                commentLines += '\n';
            }
            continue;
        }
        headerCount +=
            scanHeaderNumbers(line, line + length, numbers + headerCount, 3 - headerCount);
    }

    const long long imageWidth = numbers[0];
    const long long imageHeight = numbers[1];
    const long long maxValue = numbers[2];
    if (!inRange(imageWidth, 1, INT_MAX) || !inRange(imageHeight, 1, INT_MAX) ||
        !inRange(maxValue, 1, MAX_SAMPLE_VALUE) || imageWidth * imageHeight > INT_MAX / 3) {
        reportNotRawPpm(path);
        return nullptr;
    }

    const auto sampleCount = static_cast<std::size_t>(imageWidth * imageHeight * 3);
    const std::size_t bytesPerSample = maxValue > 255 ? 2 : 1;
    // A file too short for its header (a few bytes claiming a huge image, or one still being
    // written) gets memory that is zero already, so the missing part costs nothing until it is
    // looked at; a whole one needs no clearing.
    PixelSource source(file.get(), header.consumed);
    const bool isShort = source.holdsLessThan(sampleCount * bytesPerSample);
    PixelBuffer pixels(static_cast<unsigned char*>(isShort ? std::calloc(sampleCount, 1)
                                                           : std::malloc(sampleCount)));
    if (!pixels) {
        reportSystemError(path, errno);
        return nullptr;
    }

    const std::size_t arrived = bytesPerSample == 2
                                    ? readWordSamples(source, pixels.get(), sampleCount, maxValue)
                                    : readByteSamples(source, pixels.get(), sampleCount, maxValue);
    if (!isShort) std::memset(pixels.get() + arrived, 0, sampleCount - arrived);

    *width = static_cast<int>(imageWidth);
    *height = static_cast<int>(imageHeight);
    if (whole != nullptr) *whole = arrived == sampleCount;
    if (comments != nullptr) *comments = std::move(commentLines);
    return pixels;
}
