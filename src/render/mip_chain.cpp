// GLU's mipmap chain, made off the frame thread: GLU's sizes, its scaling and its halving
// (glu_scaling.cpp), with the original image let go as soon as level 0 is made.

#include "render/mip_chain.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "messages/messages.h"
#include "render/glu_scaling.h"

const LevelOneFits& levelOneFits() {
    static const LevelOneFits asked = [] {
        LevelOneFits table;
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        for (int i = 0; i <= LARGEST_SIDE_LOG && (1 << i) <= largest; ++i) {
            for (int j = 0; j <= LARGEST_SIDE_LOG && (1 << j) <= largest; ++j) {
                glTexImage2D(GL_PROXY_TEXTURE_2D, 1, 3, 1 << i, 1 << j, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             nullptr);
                GLint width = 0;
                glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
                table.fits[i][j] = width != 0;
            }
        }
        return table;
    }();
    return asked;
}

namespace {

int log2Of(int powerOfTwo) {
    int log = 0;
    while ((1 << log) < powerOfTwo) ++log;
    return log;
}

// GLU's rule for the power of two it scales a side to: the nearer one, 3 going to 4, 5 to 4 and 6
// to 8.
int nearestPowerOfTwo(int side) {
    int power = 1;
    for (auto rest = static_cast<unsigned>(side); rest > 1; rest >>= 1U) {
        if (rest == 3) return power * 4;
        power *= 2;
    }
    return power;
}

// The size gluBuild2DMipmaps scales an image to: each side's nearest power of two, both halved
// until level 1 and the levels below it fit.
void sizeGluScalesTo(const LevelOneFits& table, int width, int height, int* scaledWidth,
                     int* scaledHeight) {
    int w = nearestPowerOfTwo(width);
    int h = nearestPowerOfTwo(height);
    for (;;) {
        const int levelOneWidth = w > 1 ? w / 2 : w;
        const int levelOneHeight = h > 1 ? h / 2 : h;
        if (table.fits[log2Of(levelOneWidth)][log2Of(levelOneHeight)] || (w == 1 && h == 1)) {
            break;
        }
        w = levelOneWidth;
        h = levelOneHeight;
    }
    *scaledWidth = w;
    *scaledHeight = h;
}

// Whether the address space has room for a mipmap build of a WIDTH x HEIGHT level 0: the chain
// as the driver keeps it (4 bytes a texel) and the chain made here (3 bytes), each a third
// more than level 0. Out of room, some drivers (zink in Mesa 25) crash inside an upload instead
// of reporting GL_OUT_OF_MEMORY, so a block that large must be had, and given back, first.
bool roomForMipmaps(int width, int height) {
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Held in a volatile, the block cannot be optimised away with its free.
    void* volatile block = std::malloc(texels * (4 + 3) * 4 / 3);
    const bool room = block != nullptr;
    std::free(block);
    return room;
}

PixelBuffer rgbBuffer(int width, int height) {
    return PixelBuffer(static_cast<unsigned char*>(
        std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)));
}

bool sayOutOfMemory(const char* path) {
    writeLine(StandardStream::error, "%s: %s\n", path, std::strerror(ENOMEM));
    return false;
}

}  // namespace

// GLU's mipmap chain of the image, as gluBuild2DMipmaps builds it: level 0 at the size it scales
// to, then each level halved from the one above. The original is let go once level 0 is made,
// so that it never shares memory with the texture. gluBuild2DMipmaps (GLU 9.0) itself gets level
// 0 wrong when it scales an image's width but not its height: the last row comes out black, which
// is all of an image 1 or 2 pixels high (3 x 1, 1000 x 2, 16385 x 1) and a row of any other. Such
// an image is scaled as gluScaleImage scales it instead. False, having said so, when memory is
// short.
bool buildChain(const char* path, int width, int height, PixelBuffer pixels,
                const LevelOneFits& table, MipChain* chain) {
    int scaledWidth = 0;
    int scaledHeight = 0;
    sizeGluScalesTo(table, width, height, &scaledWidth, &scaledHeight);
    if (!roomForMipmaps(scaledWidth, scaledHeight)) return sayOutOfMemory(path);
    if (scaledWidth < nearestPowerOfTwo(width) || scaledHeight < nearestPowerOfTwo(height)) {
        writeLine(StandardStream::error,
                  "%s: scaled down from %d x %d to %d x %d, the largest texture this OpenGL "
                  "holds\n",
                  path, width, height, scaledWidth, scaledHeight);
    }
    if (scaledWidth != width || scaledHeight != height) {
        PixelBuffer scaled = rgbBuffer(scaledWidth, scaledHeight);
        if (!scaled) return sayOutOfMemory(path);
        if (scaledHeight == height) {
            if (!scaleRgbAsGluScaleImage(width, height, pixels.get(), scaledWidth, height,
                                         scaled.get())) {
                return sayOutOfMemory(path);
            }
        } else {
            scaleRgbAsGluBuilds(width, height, pixels.get(), scaledWidth, scaledHeight,
                                scaled.get());
        }
        pixels = std::move(scaled);
    }
    chain->push_back({scaledWidth, scaledHeight, std::move(pixels)});
    while (chain->back().width > 1 || chain->back().height > 1) {
        const MipLevel& above = chain->back();
        const int levelWidth = above.width > 1 ? above.width / 2 : 1;
        const int levelHeight = above.height > 1 ? above.height / 2 : 1;
        PixelBuffer level = rgbBuffer(levelWidth, levelHeight);
        if (!level) return sayOutOfMemory(path);
        halveRgbAsGluBuilds(above.width, above.height, above.pixels.get(), level.get());
        chain->push_back({levelWidth, levelHeight, std::move(level)});
    }
    return true;
}

std::uint64_t hashOf(int width, int height, const unsigned char* pixels) {
    constexpr std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    std::uint64_t hash =
        (static_cast<std::uint64_t>(width) << 32U) ^ static_cast<std::uint64_t>(height);
    std::size_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, pixels + at, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29U;
    }
    for (; at < bytes; ++at) hash = (hash ^ pixels[at]) * MULTIPLIER;
    return hash ^ (hash >> 32U);
}
