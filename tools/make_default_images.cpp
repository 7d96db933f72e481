// Writes two of the program's default images into a folder: a nebula for the backdrop and a star
// field for the box. (The earth is made from NASA's map by geocentric-earth.) Everything is
// procedural and seeded, so every build produces the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scene_facts/scene_facts.h"

namespace {

// Two pictures are computed as grids of floating-point colours and turned into bytes only on
// writing. The nebula takes its colour, brightness and dark patches from sums of noise, which in
// turn blend hashed values at whole-number grid points. The star field draws its random numbers
// from the same hash, run as a generator, and adds each star's light to the pixels. Colours may
// pass 1.0 on the way, since writePpm clamps them. main builds and writes the nebula first, then
// the stars.
constexpr int IMAGE_SIZE = 512;

struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Colour operator*(Colour a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
// Callers keep t within 0..1 by passing smoothstep results; a t outside that range would
// extrapolate beyond a or b.
Colour mix(Colour a, Colour b, double t) {
    return a * (1.0 - t) + b * t;
}

double clamp01(double v) {
    return std::min(1.0, std::max(0.0, v));
}

// Gives 0 up to edge0 and 1 from edge1 on, with zero slope at both ends. With edges 0.35 and 0.65,
// a v of 0.425 gives t = 0.25 and a result of 0.15625. The edges must differ, or the division is
// by zero.
double smoothstep(double edge0, double edge1, double v) {
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// size must stay declared before pixels, because members are initialised in that order and the
// pixel count is computed from size. at() does no range check, so callers wrap or bound their
// coordinates first.
struct Image {
    int size = IMAGE_SIZE;
    std::vector<Colour> pixels = std::vector<Colour>(static_cast<std::size_t>(size) * size);
    Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * size + x]; }
};

bool writePpm(const std::string& path, const Image& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", image.size, image.size);
    std::vector<unsigned char> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (const Colour& c : image.pixels) {
        for (double v : {c.r, c.g, c.b}) {
            // Clamping comes before the cast because a value above 1.0 would otherwise wrap round
            // to a dark byte. 0.5 becomes 127.5 and rounds to 128.
            bytes.push_back(static_cast<unsigned char>(std::lround(clamp01(v) * 255.0)));
        }
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write. It also flushes buffered
    // bytes, so a full disk may show up only here.
    return std::fclose(file) == 0 && written;
}

// Each step can be undone (the multipliers are odd), so different inputs always give different
// outputs. An input of 0 gives 0.
std::uint32_t hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

double latticeValue(int x, int y, int z, std::uint32_t seed) {
    // The casts to unsigned make negative coordinates and overflowing products wrap in a defined
    // way. The seed is hashed too, so that the consecutive seeds fbm uses differ in many bits.
    const std::uint32_t h =
        hash(static_cast<std::uint32_t>(x) * 73856093U ^ static_cast<std::uint32_t>(y) * 19349663U ^
             static_cast<std::uint32_t>(z) * 83492791U ^ hash(seed));
    return h / 4294967295.0;
}

// Smoothly interpolated value noise in 0..1.
double valueNoise(double x, double y, double z, std::uint32_t seed) {
    // floor, not a plain cast, keeps cells continuous below zero: -0.9 lies in cell -1 at fraction
    // 0.1, where a cast would give cell 0.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const int iz = static_cast<int>(fz);
    const double tx = smoothstep(0.0, 1.0, x - fx);
    const double ty = smoothstep(0.0, 1.0, y - fy);
    const double tz = smoothstep(0.0, 1.0, z - fz);
    double corners[2][2][2];
    for (int dz = 0; dz < 2; ++dz) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                corners[dz][dy][dx] = latticeValue(ix + dx, iy + dy, iz + dz, seed);
            }
        }
    }
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double front = lerp(lerp(corners[0][0][0], corners[0][0][1], tx),
                              lerp(corners[0][1][0], corners[0][1][1], tx), ty);
    const double back = lerp(lerp(corners[1][0][0], corners[1][0][1], tx),
                             lerp(corners[1][1][0], corners[1][1][1], tx), ty);
    return lerp(front, back, tz);
}

// Fractal sum of octaves, roughly 0..1.
double fbm(double x, double y, double z, std::uint32_t seed, int octaves) {
    double sum = 0.0;
    double amplitude = 0.5;
    double weight = 0.0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += amplitude * valueNoise(x, y, z, seed + static_cast<std::uint32_t>(octave));
        weight += amplitude;
        // The offsets keep the octaves' grids from lining up at the origin: x = 0 is sampled at 0,
        // 17.1, then 51.813.
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 3.7;
        z = z * 2.03 + 11.3;
        amplitude *= 0.5;
    }
    return sum / weight;
}

// A dim, colourful nebula: warped fractal noise through a palette. The scene squares each colour
// as it blends, so the file is brighter than what reaches the screen.
Image makeSpace() {
    Image image;
    const Colour violet{0.30, 0.10, 0.45};
    const Colour magenta{0.62, 0.16, 0.42};
    const Colour teal{0.08, 0.42, 0.52};
    const Colour gold{0.70, 0.52, 0.30};
    for (int row = 0; row < image.size; ++row) {
        for (int column = 0; column < image.size; ++column) {
            // Shifted so a bright cloud sits in the middle, the part of the backdrop in view.
            const double x = column * 6.0 / image.size - 0.9;
            const double y = row * 6.0 / image.size - 0.8;
            const double warpX = fbm(x, y, 0.0, 101, 5);
            const double warpY = fbm(x + 5.2, y + 1.3, 0.0, 103, 5);
            // The two warps shift the sampling point by up to 3 units on each axis, half the
            // picture's width of 6, which bends the clouds into swirls.
            const double density = fbm(x + 3.0 * warpX, y + 3.0 * warpY, 0.0, 107, 7);
            const double hue = fbm(x * 0.6 + 2.0 * warpY, y * 0.6, 4.0, 109, 4);
            const double dust = fbm(x * 1.5, y * 1.5, 9.0, 113, 6);

            Colour colour = mix(violet, teal, smoothstep(0.35, 0.65, hue));
            colour = mix(colour, magenta, smoothstep(0.45, 0.7, warpX));
            // Density below 0.32 gives no glow, leaving just the dark base colour added at the
            // end. Gold joins only above 0.62, in the densest cores.
            const double glow = std::pow(smoothstep(0.32, 0.78, density), 1.6);
            colour = colour * glow + gold * (0.5 * std::pow(smoothstep(0.62, 0.85, density), 3.0));
            colour = colour * (0.45 + 0.55 * smoothstep(0.25, 0.6, dust));
            image.at(column, row) = colour * 1.3 + Colour{0.05, 0.04, 0.09};
        }
    }
    return image;
}

// Black with stars of many brightnesses, most white, a few coloured. Each star is a small soft
// disc, wrapped at the borders so the box's faces join without seams.
Image makeStars() {
    Image image;
    constexpr int STAR_COUNT = 1100;
    const Colour tints[] = {{1.0, 1.0, 1.0},  {0.75, 0.85, 1.0}, {1.0, 0.9, 0.7},
                            {1.0, 0.6, 0.45}, {0.6, 0.75, 1.0},  {1.0, 0.78, 0.5}};
    std::uint32_t state = 2024;
    auto next = [&state]() {
        // The added constant keeps a state of 0 from repeating for ever, as hash(0) is 0. Every
        // draw advances the shared state, so adding, dropping or reordering one changes all later
        // stars.
        state = hash(state + 0x9e3779b9U);
        return state / 4294967295.0;
    };
    for (int star = 0; star < STAR_COUNT; ++star) {
        const double cx = next() * image.size;
        const double cy = next() * image.size;
        // Many faint stars, few bright ones.
        const double brightness = 0.35 + 0.65 * std::pow(next(), 3.0);
        const double spread = 0.55 + 0.9 * brightness * brightness;
        const double pick = next();
        // next() can return exactly 1.0, making the product 5; the remainder brings that back to
        // 0, so the index stays within 1..5.
        const Colour tint = pick < 0.8 ? tints[0] : tints[1 + static_cast<int>(next() * 5) % 5];
        // At three spreads the light has fallen to about 1% of the centre, so the cut edge hardly
        // shows. reach runs from 2 to 5 pixels.
        const int reach = static_cast<int>(std::ceil(spread * 3.0));
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = static_cast<int>(std::floor(cx)) + dx;
                const int py = static_cast<int>(std::floor(cy)) + dy;
                const double ddx = px + 0.5 - cx;
                const double ddy = py + 0.5 - cy;
                const double fall =
                    std::exp(-(ddx * ddx + ddy * ddy) / (2.0 * spread * spread)) * brightness;
                Colour& pixel =
                    image.at((px + image.size) % image.size, (py + image.size) % image.size);
                pixel = pixel + tint * fall;
            }
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // If the nebula cannot be written, the stars are neither drawn nor written. The folder must
    // already exist, since fopen creates no directories.
    const bool written = writePpm(folder + "/" + SPACE_IMAGE, makeSpace()) &&
                         writePpm(folder + "/" + STAR_IMAGE, makeStars());
    return written ? 0 : 1;
}
