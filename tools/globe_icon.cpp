// The globe as the icons show it.

#include "globe_icon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr int SUBSAMPLES = 4;  // per side of each icon pixel, for smooth edges and colours

// The earth image's colour at (u, v) in 0..1, v = 0 being the top of the picture on screen.
void sample(const Image& image, double u, double v, double* rgb) {
    // A u of exactly 1 would index one past the last column, so the clamp keeps the texel inside
    // the image.
    const int column = std::clamp(static_cast<int>(u * image.width), 0, image.width - 1);
    const int row = std::clamp(static_cast<int>((1.0 - v) * image.height), 0, image.height - 1);
    const unsigned char* texel =
        image.pixels + (static_cast<std::size_t>(row) * image.width + column) * 3;
    for (int channel = 0; channel < 3; ++channel) rgb[channel] = texel[channel];
}

}  // namespace

std::vector<unsigned char> drawGlobe(const Image& image, int size) {
    // Zero-filled, so a pixel the disc never touches stays fully transparent.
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
                    // Rows run downwards but the light's y points up, hence the flip.
                    const double ny = 1 - 2 * v;
                    const double r2 = nx * nx + ny * ny;
                    // Samples off the disc count in neither the sum nor the coverage.
                    if (r2 > 1.0) continue;
                    const double nz = std::sqrt(1.0 - r2);
                    const double lit = std::max(0.0, nx * light[0] + ny * light[1] + nz * light[2]);
                    double rgb[3];
                    sample(image, u, v, rgb);
                    for (int channel = 0; channel < 3; ++channel) {
                        // The factor runs from 0.35 in shadow to about 1.10 facing the light, so
                        // bright texels can pass 255 and are capped below.
                        sum[channel] += rgb[channel] * (0.35 + 0.75 * lit);
                    }
                    ++covered;
                }
            }
            if (covered == 0) continue;
            unsigned char* out = rgba.data() + (static_cast<std::size_t>(y) * size + x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                // Dividing by the covered samples, not all 16, keeps rim pixels from darkening;
                // the coverage goes into alpha alone. The skip above rules out a zero divisor.
                out[channel] = static_cast<unsigned char>(std::min(255.0, sum[channel] / covered));
            }
            // Multiplied before the integer division: 8 of 16 samples give 127, all 16 give 255.
            out[3] = static_cast<unsigned char>(255 * covered / (SUBSAMPLES * SUBSAMPLES));
        }
    }
    return rgba;
}
