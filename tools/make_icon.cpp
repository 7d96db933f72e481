// make-icon EARTH_IMAGE SIZE ICON: draws the globe as the program shows it (the inscribed disc of
// the earth image, the file's first row at the bottom) on a transparent background, SIZE pixels
// square, lit from the upper left, and writes it as a PNG.
// make-icon EARTH_IMAGE --window-icon SOURCE: the same globe at the window icon's sizes, written
// as the C++ source of the program's window icon.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "globe_icon.h"
#include "image/ppm.h"

namespace {

bool writePng(const char* path, const std::vector<unsigned char>& rgba, int size) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&png, path, 0, rgba.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "make-icon: %s: %s\n", path, png.message);
        return false;
    }
    return true;
}

// The program's window icon as a C++ source: the sizes a taskbar and a window switcher ask for.
bool writeWindowIcon(const Image& image, const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(out, "// Made by make-icon --window-icon from the default earth image.\n\n");
    std::fprintf(out,
                 "#include \"desktop/window_icon.h\"\n\nconst unsigned long WINDOW_ICON[] = {\n");
    std::size_t length = 0;
    for (const int size : PROGRAM_ICON_SIZES) {
        const std::vector<unsigned char> rgba = drawGlobe(image, size);
        std::fprintf(out, "    %d, %d,", size, size);
        length += 2;
        for (std::size_t pixel = 0; pixel < rgba.size() / 4; ++pixel) {
            const unsigned char* p = &rgba[pixel * 4];
            const unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) |
                                       (static_cast<unsigned long>(p[0]) << 16) |
                                       (static_cast<unsigned long>(p[1]) << 8) | p[2];
            std::fprintf(out, "%s0x%08lx,", pixel % 8 == 0 ? "\n    " : " ", argb);
            ++length;
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n\nconst std::size_t WINDOW_ICON_LENGTH = %zu;\n", length);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make-icon EARTH_IMAGE SIZE ICON\n"
                     "       make-icon EARTH_IMAGE --window-icon SOURCE\n");
        return 2;
    }
    const bool windowIcon = std::string(argv[2]) == "--window-icon";
    const int size = windowIcon ? 0 : std::atoi(argv[2]);
    if (!windowIcon && (size < 16 || size > 1024)) {
        std::fprintf(stderr, "make-icon: a size from 16 to 1024, not %s\n", argv[2]);
        return 2;
    }
    int width = 0;
    int height = 0;
    const PixelBuffer pixels = readPpm(argv[1], &width, &height);
    if (!pixels) return 1;
    const Image image{pixels.get(), width, height};
    if (windowIcon) return writeWindowIcon(image, argv[3]) ? 0 : 1;
    return writePng(argv[3], drawGlobe(image, size), size) ? 0 : 1;
}
