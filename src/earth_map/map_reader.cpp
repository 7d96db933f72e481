// Reading a map: what the file is from its first bytes, a raw PPM decoded here, a JPEG or PNG by
// the system's decoders (map_decoder.h). A JPEG's segments and a PNG's chunks are walked to their
// end first: decoders fill a cut JPEG's rest with grey, and one that reads from memory cannot
// tell a cut file from a broken one. The walk reads what the map claims, so that one past the
// bounds (earth_map.h), or whose data could not hold the pixels it claims, is refused before
// anything is decoded; and a JPEG's Exif orientation, which no decoder applies on its own.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "earth_map/earth_map.h"
#include "earth_map/map_decoder.h"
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

// What a JPEG's segments tell before it is decoded.
struct JpegFacts {
    int width = 0;
    int height = 0;
    bool arithmetic = false;         // arithmetic coding has no least number of bits a block
    std::uint64_t fewestBlocks = 0;  // the 8 x 8 blocks of its component with the fewest
    std::uint64_t scanBytes = 0;     // of entropy-coded data, over all its scans
    int orientation = 1;             // Exif's: how the rows and columns stand upright
};

std::uint32_t bigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// The frame's size and each component's blocks, from a start-of-frame segment's body.
void readFrame(const std::vector<unsigned char>& body, bool arithmetic, JpegFacts* facts) {
    if (body.size() < 6) return;
    facts->height = static_cast<int>(bigEndian(&body[1], 2));
    facts->width = static_cast<int>(bigEndian(&body[3], 2));
    facts->arithmetic = arithmetic;
    const std::size_t components = body[5];
    if (body.size() < 6 + 3 * components || components == 0) return;
    int widest = 1;
    int tallest = 1;
    for (std::size_t i = 0; i < components; ++i) {
        widest = std::max(widest, body[7 + 3 * i] >> 4);
        tallest = std::max(tallest, body[7 + 3 * i] & 15);
    }
    facts->fewestBlocks = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < components; ++i) {
        const std::uint64_t across = std::max(1, body[7 + 3 * i] >> 4);
        const std::uint64_t down = std::max(1, body[7 + 3 * i] & 15);
        const std::uint64_t columns =
            (static_cast<std::uint64_t>(facts->width) * across / widest + 7) / 8;
        const std::uint64_t rows =
            (static_cast<std::uint64_t>(facts->height) * down / tallest + 7) / 8;
        facts->fewestBlocks = std::min(facts->fewestBlocks, columns * rows);
    }
}

// The Orientation tag of IFD0, from an APP1 segment's body that holds Exif.
void readExifOrientation(const std::vector<unsigned char>& body, JpegFacts* facts) {
    static const unsigned char EXIF[] = {'E', 'x', 'i', 'f', 0, 0};
    if (body.size() < sizeof EXIF + 8 || std::memcmp(body.data(), EXIF, sizeof EXIF) != 0) return;
    const unsigned char* tiff = body.data() + sizeof EXIF;
    const std::size_t size = body.size() - sizeof EXIF;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!little && !big) return;
    auto number = [&](std::size_t at, int count) -> std::uint32_t {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const int index = little ? count - 1 - i : i;
            value = value << 8 | tiff[at + static_cast<std::size_t>(index)];
        }
        return value;
    };
    const std::size_t directory = number(4, 4);
    if (directory > size - 2) return;
    const std::size_t entries = number(directory, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > size) return;
        // A SHORT, whose value sits at the start of the entry's last four bytes.
        if (number(entry, 2) == 0x0112 && number(entry + 2, 2) == 3) {
            const std::uint32_t orientation = number(entry + 8, 2);
            if (orientation >= 1 && orientation <= 8)
                facts->orientation = static_cast<int>(orientation);
            return;
        }
    }
}

// Walks the JPEG's segments from the file's start and says whether they lead to its end marker:
// each segment is skipped by its length (an Exif thumbnail with end marker of its own among
// them), and the data of each scan read to the next marker that is neither a stuffed 0xFF nor a
// restart. The frame's header and Exif are read on the way.
bool walkJpeg(std::FILE* file, JpegFacts* facts) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    if (std::fgetc(file) != 0xFF || std::fgetc(file) != 0xD8) return false;
    bool framed = false;
    bool exifRead = false;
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
        if (length < 2) return false;
        // Start of frame: C0 to CF but for C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning); C9 and on, but for CC, are arithmetic.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        const bool exif = marker == 0xE1 && !exifRead;
        if ((frame && !framed) || exif) {
            std::vector<unsigned char> body(static_cast<std::size_t>(length - 2));
            if (std::fread(body.data(), 1, body.size(), file) != body.size()) return false;
            if (frame) {
                readFrame(body, marker >= 0xC9, facts);
                framed = true;
            } else {
                readExifOrientation(body, facts);
                exifRead = body.size() >= 4 && std::memcmp(body.data(), "Exif", 4) == 0;
            }
        } else if (std::fseek(file, length - 2, SEEK_CUR) != 0) {
            return false;
        }
        if (marker != 0xDA) {
            byte = std::fgetc(file);
            continue;
        }
        // A scan's data: up to a marker other than a stuffed byte or a restart.
        for (;;) {
            byte = std::fgetc(file);
            if (byte == EOF) return false;
            ++facts->scanBytes;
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

// What a PNG's header and chunks tell before it is decoded.
struct PngFacts {
    int width = 0;
    int height = 0;
    std::uint64_t rawBytes = 0;   // its rows unpacked, a filter byte each
    std::uint64_t dataBytes = 0;  // of compressed data, over all its IDAT chunks
};

// Walks the PNG's chunks, each skipped by its length, and says whether they lead to its end
// chunk. The header and the amount of image data are read on the way.
bool walkPng(std::FILE* file, PngFacts* facts) {
    if (std::fseek(file, 8, SEEK_SET) != 0) return false;
    for (;;) {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
        const std::uint32_t length = bigEndian(header, 4);
        if (std::memcmp(header + 4, "IEND", 4) == 0) return true;
        if (length > 0x7fffffffU) return false;
        long skip = static_cast<long>(length);
        if (std::memcmp(header + 4, "IHDR", 4) == 0 && length >= 13) {
            unsigned char body[13];
            if (std::fread(body, 1, sizeof body, file) != sizeof body) return false;
            facts->width =
                static_cast<int>(std::min<std::uint32_t>(bigEndian(body, 4), 0x7fffffff));
            facts->height =
                static_cast<int>(std::min<std::uint32_t>(bigEndian(body + 4, 4), 0x7fffffff));
            // Samples a pixel for grey, (none), RGB, palette, grey and alpha, (none), RGBA.
            static const int SAMPLES[] = {1, 0, 3, 1, 2, 0, 4};
            const int samples = body[9] < 7 ? SAMPLES[body[9]] : 0;
            const std::uint64_t rowBits = static_cast<std::uint64_t>(facts->width) *
                                          static_cast<std::uint64_t>(samples) * body[8];
            facts->rawBytes = static_cast<std::uint64_t>(facts->height) * ((rowBits + 7) / 8 + 1);
            skip -= sizeof body;
        }
        if (std::memcmp(header + 4, "IDAT", 4) == 0) facts->dataBytes += length;
        // The data, and the check sum after it.
        if (std::fseek(file, skip + 4, SEEK_CUR) != 0) return false;
    }
}

MapRead pastBounds(std::string detail) {
    return mapFailure(MapReadResult::pastBounds, std::move(detail));
}

std::string sizeOf(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Whether a map's claimed size is within what a map may have.
MapRead withinPixelBound(int width, int height) {
    if (static_cast<long long>(width) * height <= MAX_MAP_PIXELS) return MapRead{};
    return pastBounds("claims " + sizeOf(width, height) + ", more than the " +
                      std::to_string(MAX_MAP_PIXELS) + " a map may have (43200 x 21600)");
}

// Whether the data is enough for the pixels claimed, at the least any file of its kind needs.
MapRead withinDataBound(int width, int height, std::uint64_t data, std::uint64_t least) {
    if (data >= least) return MapRead{};
    return pastBounds("claims " + sizeOf(width, height) + " in " + std::to_string(data) +
                      " bytes of image data, fewer than the " + std::to_string(least) +
                      " they take at the least");
}

// A Huffman-coded JPEG codes each block of each component in at least a bit.
MapRead jpegWithinBounds(const JpegFacts& facts) {
    MapRead read = withinPixelBound(facts.width, facts.height);
    if (read.result != MapReadResult::ok || facts.arithmetic) return read;
    return withinDataBound(facts.width, facts.height, facts.scanBytes,
                           (facts.fewestBlocks + 7) / 8);
}

// Deflate gives no more than 258 bytes for 2 bits.
MapRead pngWithinBounds(const PngFacts& facts) {
    MapRead read = withinPixelBound(facts.width, facts.height);
    if (read.result != MapReadResult::ok) return read;
    return withinDataBound(facts.width, facts.height, facts.dataBytes, facts.rawBytes / 1032);
}

// The map turned upright as its Exif orientation (2 to 8) says, into a buffer of its own.
MapRead turnUpright(int orientation, EarthMap* map) {
    const bool across = orientation >= 5;  // rows become columns
    const int width = across ? map->height : map->width;
    const int height = across ? map->width : map->height;
    unsigned char* pixels = allocatePixels(width, height);
    if (pixels == nullptr) return mapTooLarge(width, height);
    const int lastColumn = map->width - 1;
    const int lastRow = map->height - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int column = x;
            int row = y;
            switch (orientation) {
                case 2:
                    column = lastColumn - x;
                    break;
                case 3:
                    column = lastColumn - x;
                    row = lastRow - y;
                    break;
                case 4:
                    row = lastRow - y;
                    break;
                case 5:
                    column = y;
                    row = x;
                    break;
                case 6:
                    column = y;
                    row = lastRow - x;
                    break;
                case 7:
                    column = lastColumn - y;
                    row = lastRow - x;
                    break;
                default:
                    column = lastColumn - y;
                    row = x;
                    break;
            }
            const std::size_t from = (static_cast<std::size_t>(row) * map->width + column) * 3;
            const std::size_t to = (static_cast<std::size_t>(y) * width + x) * 3;
            std::memcpy(pixels + to, map->pixels + from, 3);
        }
    }
    return mapOf(width, height, pixels, map);
}

// A raw PPM: "P6", then width, height and maximum, each after white space and comments, then one
// white-space byte before the samples, two bytes each (the high one first) above 255. Samples
// are taken at 8 bits, the high byte of two, as they are for the program's own files.
MapRead decodePpm(std::FILE* file, EarthMap* map, const Progress& progress) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return mapFailure(MapReadResult::broken);
    if (std::fgetc(file) != 'P' || std::fgetc(file) != '6')
        return mapFailure(MapReadResult::broken);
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
        if (c == EOF) return mapFailure(MapReadResult::cutShort);
        if (c < '0' || c > '9') return mapFailure(MapReadResult::broken, "not a PPM header");
        while (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            if (number > std::numeric_limits<int>::max()) {
                return mapFailure(MapReadResult::broken, "a side or maximum past 2147483647");
            }
            c = std::fgetc(file);
        }
    }
    if (c == EOF) return mapFailure(MapReadResult::cutShort);
    const int width = static_cast<int>(numbers[0]);
    const int height = static_cast<int>(numbers[1]);
    const long long maximum = numbers[2];
    if (width < 1 || height < 1) return mapFailure(MapReadResult::broken, "no pixels");
    MapRead bound = withinPixelBound(width, height);
    if (bound.result != MapReadResult::ok) return bound;
    if (maximum < 1 || maximum > 65535)
        return mapFailure(MapReadResult::broken, "a maximum past 65535");
    const int sampleBytes = maximum > 255 ? 2 : 1;
    const long long offset = std::ftell(file);
    const long long rowBytes = static_cast<long long>(width) * 3 * sampleBytes;
    if (offset < 0 || (openFileSize(file) - offset) / rowBytes < height) {
        return mapFailure(MapReadResult::cutShort);
    }
    unsigned char* pixels = allocatePixels(width, height);
    if (pixels == nullptr) return mapTooLarge(width, height);
    std::unique_ptr<unsigned char[]> row(
        new (std::nothrow) unsigned char[static_cast<std::size_t>(rowBytes)]);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; row && y < height; ++y) {
        if (std::fread(row.get(), 1, static_cast<std::size_t>(rowBytes), file) !=
            static_cast<std::size_t>(rowBytes)) {
            std::free(pixels);
            return mapFailure(MapReadResult::cutShort);
        }
        unsigned char* out = pixels + static_cast<std::size_t>(y) * stride;
        for (std::size_t i = 0; i < stride; ++i)
            out[i] = row[i * static_cast<std::size_t>(sampleBytes)];
        if (progress && y % 64 == 0) progress(static_cast<double>(y) / height);
    }
    if (!row) {
        std::free(pixels);
        return mapFailure(MapReadResult::outOfMemory);
    }
    return mapOf(width, height, pixels, map);
}

}  // namespace

MapRead mapFailure(MapReadResult result, std::string detail) {
    MapRead read;
    read.result = result;
    read.detail = std::move(detail);
    return read;
}

MapRead mapTooLarge(int width, int height) {
    MapRead read = mapFailure(MapReadResult::outOfMemory);
    read.width = width;
    read.height = height;
    return read;
}

MapRead mapOf(int width, int height, unsigned char* pixels, EarthMap* map) {
    map->width = width;
    map->height = height;
    map->pixels = pixels;
    map->storage = std::shared_ptr<const void>(pixels, std::free);
    return MapRead{};
}

unsigned char* allocatePixels(int width, int height) {
    const auto bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
    if (width < 1 || height < 1 || bytes > std::numeric_limits<std::size_t>::max()) return nullptr;
    return static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(bytes)));
}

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
        if (openFailure == OpenFailure::notRegular) return mapFailure(MapReadResult::notRegular);
        MapRead read = mapFailure(MapReadResult::cannotOpen);
        read.systemError = errno;
        return read;
    }
    unsigned char start[8] = {};
    const std::size_t startLength = std::fread(start, 1, sizeof start, file.get());
    if (startLength == 0) return mapFailure(MapReadResult::empty);
    switch (formatOf(start, startLength)) {
        case Format::unknown:
            return mapFailure(MapReadResult::notAnImage);
        case Format::ppm:
            return decodePpm(file.get(), map, progress);
        case Format::jpeg: {
            JpegFacts facts;
            if (!walkJpeg(file.get(), &facts)) return mapFailure(MapReadResult::cutShort);
            MapRead read = jpegWithinBounds(facts);
            if (read.result == MapReadResult::ok)
                read = decodeMap(file.get(), MapFormat::jpeg, map, progress);
            if (read.result == MapReadResult::ok && facts.orientation != 1)
                read = turnUpright(facts.orientation, map);
            return read;
        }
        case Format::png: {
            PngFacts facts;
            if (!walkPng(file.get(), &facts)) return mapFailure(MapReadResult::cutShort);
            MapRead read = pngWithinBounds(facts);
            if (read.result != MapReadResult::ok) return read;
            return decodeMap(file.get(), MapFormat::png, map, progress);
        }
    }
    return mapFailure(MapReadResult::notAnImage);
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
            return read.detail.empty() ? "a broken image" : "a broken image (" + read.detail + ")";
        case MapReadResult::pastBounds:
            return read.detail;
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
