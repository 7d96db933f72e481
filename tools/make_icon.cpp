// make-icon EARTH_IMAGE SIZE ICON: draws the globe as the program shows it (the inscribed disc of
// the earth image, the file's first row at the bottom) on a transparent background, SIZE pixels
// square, lit from the upper left, and writes it as a PNG.
// make-icon EARTH_IMAGE --window-icon SOURCE: the same globe at the window icon's sizes, written
// as the C++ source of the program's window icon.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ppm.h"

namespace {

constexpr int SUBSAMPLES = 4;  // per side of each icon pixel, for smooth edges and colours

struct Image {
    const unsigned char* pixels;
    int width;
    int height;
};

// The earth image's colour at (u, v) in 0..1, v = 0 being the top of the picture on screen.
void sample(const Image& image, double u, double v, double* rgb) {
    const int column = std::clamp(static_cast<int>(u * image.width), 0, image.width - 1);
    const int row = std::clamp(static_cast<int>((1.0 - v) * image.height), 0, image.height - 1);
    const unsigned char* texel =
        image.pixels + (static_cast<std::size_t>(row) * image.width + column) * 3;
    for (int channel = 0; channel < 3; ++channel) rgb[channel] = texel[channel];
}

std::vector<unsigned char> drawGlobe(const Image& image, int size) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    const double light[3] = {-0.45, 0.55, 0.70};  // towards the upper left, out of the screen
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double sum[3] = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < SUBSAMPLES; ++sy) {
                for (int sx = 0; sx < SUBSAMPLES; ++sx) {
                    const double u = (x + (sx + 0.5) / SUBSAMPLES) / size;
                    const double v = (y + (sy + 0.5) / SUBSAMPLES) / size;
                    const double nx = 2 * u - 1;
                    const double ny = 1 - 2 * v;
                    const double r2 = nx * nx + ny * ny;
                    if (r2 > 1.0) continue;
                    const double nz = std::sqrt(1.0 - r2);
                    const double lit = std::max(0.0, nx * light[0] + ny * light[1] + nz * light[2]);
                    double rgb[3];
                    sample(image, u, v, rgb);
                    for (int channel = 0; channel < 3; ++channel) {
                        sum[channel] += rgb[channel] * (0.35 + 0.75 * lit);
                    }
                    ++covered;
                }
            }
            if (covered == 0) continue;
            unsigned char* out = rgba.data() + (static_cast<std::size_t>(y) * size + x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                out[channel] = static_cast<unsigned char>(std::min(255.0, sum[channel] / covered));
            }
            out[3] = static_cast<unsigned char>(255 * covered / (SUBSAMPLES * SUBSAMPLES));
        }
    }
    return rgba;
}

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
    std::fprintf(out, "#include \"window_icon.h\"\n\nconst unsigned long WINDOW_ICON[] = {\n");
    std::size_t length = 0;
    for (const int size : {16, 32, 48, 256}) {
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
    if (argc == 4 && std::string(argv[2]) == "--window-icon") {
        int width = 0;
        int height = 0;
        const PixelBuffer pixels = readPpm(argv[1], &width, &height);
        if (!pixels) return 1;
        return writeWindowIcon(Image{pixels.get(), width, height}, argv[3]) ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make-icon EARTH_IMAGE SIZE ICON\n"
                     "       make-icon EARTH_IMAGE --window-icon SOURCE\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make-icon: a size from 16 to 1024, not %s\n", argv[2]);
        return 2;
    }
    int width = 0;
    int height = 0;
    const PixelBuffer pixels = readPpm(argv[1], &width, &height);
    if (!pixels) return 1;
    const std::vector<unsigned char> rgba = drawGlobe(Image{pixels.get(), width, height}, size);
    return writePng(argv[3], rgba, size) ? 0 : 1;
}
