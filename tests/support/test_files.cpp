// PPM bytes, files written for a test, and a scratch folder of its own to run in, shared by the
// tests and the benchmarks, so that no test depends on what another left behind.

#include "test_files.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

long processId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

}  // namespace

std::string ppmHeader(int width, int height, int maximum) {
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::to_string(maximum) + "\n";
}

std::string solidPpm(int width, int height, std::array<int, 3> colour, bool sixteenBit) {
    std::string pixel;
    for (const int channel : colour) {
        if (sixteenBit) pixel += static_cast<char>(channel);  // value × 257: high byte, low byte
        pixel += static_cast<char>(channel);
    }
    std::string bytes = ppmHeader(width, height, sixteenBit ? 65535 : 255);
    bytes.reserve(bytes.size() + pixel.size() * width * height);
    for (int i = 0; i < width * height; ++i) bytes += pixel;
    return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A name of its own under the system's temporary folder: the process, a count and a clock
// reading make it unlikely to be taken, and create_directory says when it was.
ScratchFolder::ScratchFolder(const std::string& prefix, Enter enter)
    : enterIt(enter == Enter::yes) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return;
    static unsigned count = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        const fs::path candidate =
            base / (prefix + "." + std::to_string(processId()) + "." + std::to_string(++count) +
                    "." + std::to_string(now % 1000000));
        made = fs::create_directory(candidate, error) && !error;
        if (made) folder = candidate.string();
    }
    if (!made || !enterIt) return;
    previous = fs::current_path(error).string();
    if (error) return;
    fs::current_path(folder, error);
    entered = !error;
}

ScratchFolder::~ScratchFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Should the folder before be gone, the root will do: this one must be left to be removed.
    if (entered) {
        fs::current_path(previous, ignored);
        if (ignored) fs::current_path(fs::path(folder).root_path(), ignored);
    }
    if (made) fs::remove_all(folder, ignored);
}
