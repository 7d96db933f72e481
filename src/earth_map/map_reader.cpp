// Reading a map: what the file is from its first bytes, a raw PPM decoded here, a JPEG or PNG by
// the system's decoders (map_decoder.h). A JPEG's segments and a PNG's chunks are walked to their
// end first: decoders fill a cut JPEG's rest with grey, and one that reads from memory cannot
// tell a cut file from a broken one.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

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

// Whether the JPEG's segments, from the file's start, lead to its end marker: each segment is
// skipped by its length (an Exif thumbnail with end marker of its own among them), and the data
// of each scan read to the next marker that is neither a stuffed 0xFF nor a restart.
bool jpegReachesItsEnd(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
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

// Whether the PNG's chunks, each skipped by its length, lead to its end chunk.
bool pngReachesItsEnd(std::FILE* file) {
    if (std::fseek(file, 8, SEEK_SET) != 0) return false;
    for (;;) {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
        const std::uint32_t length = std::uint32_t{header[0]} << 24 |
                                     std::uint32_t{header[1]} << 16 |
                                     std::uint32_t{header[2]} << 8 | header[3];
        if (std::memcmp(header + 4, "IEND", 4) == 0) return true;
        // The data, and the check sum after it.
        if (length > 0x7fffffffU ||
            std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) {
            return false;
        }
    }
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
        case Format::jpeg:
            if (!jpegReachesItsEnd(file.get())) return mapFailure(MapReadResult::cutShort);
            return decodeMap(file.get(), MapFormat::jpeg, map, progress);
        case Format::png:
            if (!pngReachesItsEnd(file.get())) return mapFailure(MapReadResult::cutShort);
            return decodeMap(file.get(), MapFormat::png, map, progress);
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
