// libFuzzer entry: any bytes at all as a map for geocentric-earth. The map is read, with all its
// pixels, or refused with a reason.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "earth_map/earth_map.h"

namespace {

// One file in memory, rewritten for every input.
const std::string& memoryFilePath(int* descriptor) {
    static const int file = memfd_create("map", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    *descriptor = file;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int file = -1;
    const std::string& path = memoryFilePath(&file);
    if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    EarthMap map;
    const MapRead read = readEarthMap(path.c_str(), &map);
    if (read.result != MapReadResult::ok) {
        if (map.pixels != nullptr || describeMapRead(read).empty()) std::abort();
        return 0;
    }
    if (map.pixels == nullptr || map.width < 1 || map.height < 1) std::abort();
    // Every byte of every pixel is there to read: AddressSanitizer watches.
    const std::size_t bytes = static_cast<std::size_t>(map.width) * map.height * 3;
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += map.pixels[i];
    return sum == 0xFFFFFFFFU ? 1 : 0;
}
