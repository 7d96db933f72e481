// make-ico EARTH_IMAGE ICON: the globe of the program's icons at 16, 32, 48 and 256 pixels, as a
// Windows icon file (.ico). Each size is a 32-bit BGRA bitmap with its AND mask, which every
// Windows since XP reads, the 256-pixel one too. Needs no image library, so it runs where the
// Windows build runs its tools (under Wine).

#include <cstdint>
#include <cstdio>
#include <vector>

#include "globe_icon.h"
#include "image/ppm.h"

namespace {

void put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A BITMAPINFOHEADER of twice the height (the colours, then the mask), bottom row first.
std::vector<unsigned char> iconBitmap(const std::vector<unsigned char>& rgba, int size) {
    std::vector<unsigned char> out;
    const int maskRowBytes = ((size + 31) / 32) * 4;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);   // BI_RGB
    put32(out, static_cast<std::uint32_t>(size * size * 4 + maskRowBytes * size));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int row = size - 1; row >= 0; --row) {
        for (int column = 0; column < size; ++column) {
            const unsigned char* p = &rgba[(static_cast<std::size_t>(row) * size + column) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    // The mask marks the wholly transparent pixels, for readers that ignore alpha.
    for (int row = size - 1; row >= 0; --row) {
        std::vector<unsigned char> bits(static_cast<std::size_t>(maskRowBytes), 0);
        for (int column = 0; column < size; ++column) {
            if (rgba[(static_cast<std::size_t>(row) * size + column) * 4 + 3] == 0) {
                bits[static_cast<std::size_t>(column / 8)] |=
                    static_cast<unsigned char>(0x80 >> (column % 8));
            }
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-ico EARTH_IMAGE ICON\n");
        return 2;
    }
    int width = 0;
    int height = 0;
    const PixelBuffer pixels = readPpm(argv[1], &width, &height);
    if (!pixels) return 1;
    const Image image{pixels.get(), width, height};

    std::vector<std::vector<unsigned char>> bitmaps;
    for (const int size : PROGRAM_ICON_SIZES)
        bitmaps.push_back(iconBitmap(drawGlobe(image, size), size));
    std::vector<unsigned char> file;
    put16(file, 0);  // reserved
    put16(file, 1);  // an icon
    put16(file, static_cast<unsigned>(bitmaps.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(bitmaps.size());
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const int size = PROGRAM_ICON_SIZES[i];
        file.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));  // 0 means 256
        file.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));
        file.push_back(0);  // no palette
        file.push_back(0);
        put16(file, 1);   // planes
        put16(file, 32);  // bits per pixel
        put32(file, static_cast<std::uint32_t>(bitmaps[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(bitmaps[i].size());
    }
    for (const auto& bitmap : bitmaps) file.insert(file.end(), bitmap.begin(), bitmap.end());

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
