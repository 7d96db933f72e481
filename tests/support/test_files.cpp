#include "test_files.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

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

ScratchFolder::ScratchFolder(const std::string& prefix, Enter enter)
    : enterIt(enter == Enter::yes) {
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    made = mkdtemp(name.data()) != nullptr;
    if (!made) return;
    folder = name.data();
    if (!enterIt) return;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) != nullptr) previous = here;
    entered = !previous.empty() && chdir(folder.c_str()) == 0;
}

ScratchFolder::~ScratchFolder() {
    // Should the folder before be gone, the root will do: this one must be left to be removed.
    if (entered && chdir(previous.c_str()) != 0 && chdir("/") != 0) std::perror("chdir");
    if (!made) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
