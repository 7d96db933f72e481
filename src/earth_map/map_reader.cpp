// Reading a map with stb_image, through callbacks over the open file so that a long read can tell
// how far it got. stb_image decodes a cut JPEG without a word, filling the rest with grey, so a
// JPEG's segments are walked first, to its end marker.

#include <stb_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "earth_map/earth_map.h"
#include "platform/platform.h"

namespace {

enum class Format { unknown, jpeg, png, ppm };

Format formatOf(const unsigned char* start, std::size_t length) {
    static const unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF)
        return Format::jpeg;
    if (length >= sizeof PNG_SIGNATURE &&
        std::memcmp(start, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0) {
        return Format::png;
    }
    if (length >= 2 && start[0] == 'P' && start[1] == '6') return Format::ppm;
    return Format::unknown;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// True when the JPEG's segments, read from the file's start, lead to its end marker: each segment
// is skipped by its length (an Exif thumbnail with end marker of its own among them), and the data
// of each scan read to the next marker that is neither a stuffed 0xFF nor a restart.
bool jpegReachesItsEnd(std::FILE* file) {
    std::rewind(file);
    if (std::fgetc(file) != 0xFF || std::fgetc(file) != 0xD8) return false;
    int byte = std::fgetc(file);
    for (;;) {
        if (byte != 0xFF) return false;
        int marker = std::fgetc(file);
        while (marker == 0xFF) marker = std::fgetc(file);  // fill bytes
        if (marker == EOF) return false;
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length of their own
            byte = std::fgetc(file);
            continue;
        }
        const int high = std::fgetc(file);
        const int low = std::fgetc(file);
        if (low == EOF) return false;
        const long length = high * 256L + low;
        if (length < 2 || std::fseek(file, length - 2, SEEK_CUR) != 0) return false;
        if (marker != 0xDA) {
            byte = std::fgetc(file);
            continue;
        }
        // A scan's data: up to a marker other than a stuffed byte or a restart.
        for (;;) {
            byte = std::fgetc(file);
            if (byte == EOF) return false;
            if (byte != 0xFF) continue;
            int next = std::fgetc(file);
            while (next == 0xFF) next = std::fgetc(file);
            if (next == EOF) return false;
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
            if (next == 0xD9) return true;
            std::ungetc(next, file);
            break;
        }
    }
}

// Whether a raw PPM holds all the samples its header promises (stb_image fills a cut file's rest
// without a word): ok, cutShort, or broken for a header that is not one. The header: "P6", then
// width, height and maximum, each after white space and comments, then one white-space byte
// before the samples, two bytes each above 255.
MapReadResult ppmCompleteness(std::FILE* file) {
    std::rewind(file);
    if (std::fgetc(file) != 'P' || std::fgetc(file) != '6') return MapReadResult::broken;
    long long numbers[3] = {0, 0, 0};
    int c = std::fgetc(file);
    for (long long& number : numbers) {
        for (;;) {
            if (c == '#') {
                while (c != '\n' && c != '\r' && c != EOF) c = std::fgetc(file);
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                c = std::fgetc(file);
            } else {
                break;
            }
        }
        if (c == EOF) return MapReadResult::cutShort;
        if (c < '0' || c > '9') return MapReadResult::broken;
        while (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            if (number > (1LL << 40)) return MapReadResult::broken;
            c = std::fgetc(file);
        }
    }
    if (c == EOF) return MapReadResult::cutShort;
    const long long offset = std::ftell(file);
    const long long samples = numbers[0] * numbers[1] * 3 * (numbers[2] > 255 ? 2 : 1);
    return offset >= 0 && openFileSize(file) - offset >= samples ? MapReadResult::ok
                                                                 : MapReadResult::cutShort;
}

// The file as stb_image reads it, telling how much has gone.
struct ReadingFile {
    std::FILE* file = nullptr;
    std::int64_t size = 0;
    std::int64_t done = 0;
    std::int64_t lastTold = 0;
    const Progress* progress = nullptr;

    void advance(std::int64_t count) {
        done += count;
        if (progress != nullptr && *progress && size > 0 && done - lastTold >= size / 100) {
            lastTold = done;
            (*progress)(static_cast<double>(done) / static_cast<double>(size));
        }
    }
};

int readSome(void* user, char* data, int size) {
    auto* reading = static_cast<ReadingFile*>(user);
    const std::size_t got = std::fread(data, 1, static_cast<std::size_t>(size), reading->file);
    reading->advance(static_cast<std::int64_t>(got));
    return static_cast<int>(got);
}

void skipSome(void* user, int count) {
    auto* reading = static_cast<ReadingFile*>(user);
    if (std::fseek(reading->file, count, SEEK_CUR) == 0) reading->advance(count);
}

int atEnd(void* user) {
    auto* reading = static_cast<ReadingFile*>(user);
    return std::feof(reading->file) != 0 || std::ferror(reading->file) != 0 ? 1 : 0;
}

MapRead failure(MapReadResult result) {
    MapRead read;
    read.result = result;
    return read;
}

}  // namespace

EarthMap mapOfPixels(int width, int height, std::vector<unsigned char> pixels) {
    auto held = std::make_shared<std::vector<unsigned char>>(std::move(pixels));
    EarthMap map;
    map.width = width;
    map.height = height;
    map.pixels = held->data();
    map.storage = held;
    return map;
}

MapRead readEarthMap(const char* path, EarthMap* map, const Progress& progress) {
    OpenFailure openFailure = OpenFailure::none;
    std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(path, &openFailure));
    if (!file) {
        if (openFailure == OpenFailure::notRegular) return failure(MapReadResult::notRegular);
        MapRead read = failure(MapReadResult::cannotOpen);
        read.systemError = errno;
        return read;
    }
    unsigned char start[8] = {};
    const std::size_t startLength = std::fread(start, 1, sizeof start, file.get());
    if (startLength == 0) return failure(MapReadResult::empty);
    const Format format = formatOf(start, startLength);
    if (format == Format::unknown) return failure(MapReadResult::notAnImage);
    if (format == Format::jpeg && !jpegReachesItsEnd(file.get())) {
        return failure(MapReadResult::cutShort);
    }
    if (format == Format::ppm) {
        const MapReadResult complete = ppmCompleteness(file.get());
        if (complete != MapReadResult::ok) {
            MapRead read = failure(complete);
            read.detail = "not a PPM header";
            return read;
        }
    }

    ReadingFile reading;
    reading.file = file.get();
    reading.size = openFileSize(file.get());
    const stbi_io_callbacks callbacks{readSome, skipSome, atEnd};
    int width = 0;
    int height = 0;
    int channels = 0;
    std::rewind(file.get());
    if (stbi_info_from_callbacks(&callbacks, &reading, &width, &height, &channels) == 0) {
        if (std::feof(file.get()) != 0) return failure(MapReadResult::cutShort);
        MapRead read = failure(MapReadResult::broken);
        read.detail = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "unreadable";
        return read;
    }
    if (width < 1 || height < 1) {
        MapRead read = failure(MapReadResult::broken);
        read.detail = "no pixels";
        return read;
    }
    std::rewind(file.get());
    std::clearerr(file.get());
    reading.done = 0;
    reading.progress = &progress;
    unsigned char* pixels =
        stbi_load_from_callbacks(&callbacks, &reading, &width, &height, &channels, 3);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "";
        if (std::strcmp(reason, "outofmem") == 0) {
            MapRead read = failure(MapReadResult::outOfMemory);
            read.width = width;
            read.height = height;
            return read;
        }
        // A read that ran into the file's end: each decoder words it its own way.
        if (std::feof(file.get()) != 0) return failure(MapReadResult::cutShort);
        MapRead read = failure(MapReadResult::broken);
        read.detail = reason;
        return read;
    }
    map->width = width;
    map->height = height;
    map->pixels = pixels;
    map->storage = std::shared_ptr<const void>(pixels, stbi_image_free);
    return MapRead{};
}

std::string describeMapRead(const MapRead& read) {
    switch (read.result) {
        case MapReadResult::ok:
            return "read";
        case MapReadResult::cannotOpen:
            return std::strerror(read.systemError);
        case MapReadResult::notRegular:
            return "not a file but a folder, a device or a pipe";
        case MapReadResult::empty:
            return "empty";
        case MapReadResult::notAnImage:
            return "not a JPEG, PNG or raw PPM image";
        case MapReadResult::cutShort:
            return "cut short: the file ends before its image does";
        case MapReadResult::broken:
            return "a broken image (" + read.detail + ")";
        case MapReadResult::outOfMemory:
            if (read.width > 0 && read.height > 0) {
                return "too large for the memory left (" + std::to_string(read.width) + " x " +
                       std::to_string(read.height) + " pixels)";
            }
            return "too large for the memory left";
    }
    return "unreadable";
}

bool mapIsStretched(const EarthMap& map) {
    const long difference = static_cast<long>(map.width) - 2L * map.height;
    return difference < -1 || difference > 1;
}
