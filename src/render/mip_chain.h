// GLU's mipmap chain of an image, made on any thread byte for byte as gluBuild2DMipmaps makes it,
// and the one thing it needs to know of GL: what sizes the GL holds.

#ifndef GEOCENTRIC_MIP_CHAIN_H
#define GEOCENTRIC_MIP_CHAIN_H

#include <array>
#include <cstdint>
#include <vector>

#include "image/ppm.h"

// Sides are powers of two up to this one.
inline constexpr int LARGEST_SIDE_LOG = 30;

// Whether GL holds a texture whose level 1 is 2^i x 2^j, as its proxy texture tells for a side
// within GL's largest; Mesa's proxy itself fails on sides far beyond it.
struct LevelOneFits {
    std::array<std::array<bool, LARGEST_SIDE_LOG + 1>, LARGEST_SIDE_LOG + 1> fits{};
};

// Asked of GL's proxy texture at the first call, which must be made on the frame thread.
const LevelOneFits& levelOneFits();

struct MipLevel {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;
};
using MipChain = std::vector<MipLevel>;

// GLU's mipmap chain of the image, as gluBuild2DMipmaps builds it: level 0 at the size it scales
// to, then each level halved from the one above. The original is let go once level 0 is made,
// so that it never shares memory with the texture. gluBuild2DMipmaps (GLU 9.0) itself gets level
// 0 wrong when it scales an image's width but not its height: the last row comes out black, which
// is all of an image 1 or 2 pixels high (3 x 1, 1000 x 2, 16385 x 1) and a row of any other. Such
// an image is scaled as gluScaleImage scales it instead. False, having said so, when memory is
// short.
bool buildChain(const char* path, int width, int height, PixelBuffer pixels,
                const LevelOneFits& table, MipChain* chain);

// Tells one image from another: a 64-bit mix of every byte and the size.
std::uint64_t hashOf(int width, int height, const unsigned char* pixels);

#endif
