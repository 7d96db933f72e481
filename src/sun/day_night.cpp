// Day and night on the earth image, texel by texel.

#include "sun/day_night.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

#include "globe/globe.h"
#include "globe/srgb.h"

namespace {

// Made once, before the rows are shared among threads.
const LinearOfCode& linearOfCode() {
    // A function-local static is built on the first call and then shared by reference, so later
    // calls only read it.
    static const LinearOfCode table;
    return table;
}

const SrgbEncoder& encoder() {
    static const SrgbEncoder table;
    return table;
}

// Handles rows firstRow, firstRow + step and so on. Calls that share a step but start at different
// rows below it never write the same row, so the threads need no lock on out.
void blendRows(const unsigned char* day, const unsigned char* night, int width, int height,
               const std::array<double, 3>& sun, unsigned char* out, int firstRow, int step) {
    const LinearOfCode& toLinear = linearOfCode();
    const SrgbEncoder& encode = encoder();
    // The band's edge as a sine, about 0.105 for 6 degrees. Texels outside the band are settled by
    // comparing sines, and the arcsine is taken only within it.
    const double sinUpperEdge = std::sin(TWILIGHT_DEGREES / 2 * DEGREE);
    for (int row = firstRow; row < height; row += step) {
        const double t = (row + 0.5) / height;
        for (int column = 0; column < width; ++column) {
            const double s = (column + 0.5) / width;
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            normalOfTexel(s, t, &x, &y, &z);
            const double sinElevation = x * sun[0] + y * sun[1] + z * sun[2];
            double share = 1.0;
            if (sinElevation < sinUpperEdge) {
                share = sinElevation <= -sinUpperEdge
                            ? 0.0
                            : dayShare(std::asin(std::clamp(sinElevation, -1.0, 1.0)) / DEGREE);
            }
            // Widened before multiplying, so that a large image's offset does not overflow int.
            const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 3;
            for (std::size_t channel = at; channel < at + 3; ++channel) {
                const double dayLight = toLinear(day[channel]);
                const double nightLight =
                    night != nullptr ? toLinear(night[channel]) : dayLight * DAYLIGHT_LEFT_AT_NIGHT;
                // The codes are mixed as linear light and only then encoded. With a share of 0.75,
                // three quarters of the day's light meets one quarter of the night's.
                out[channel] = encode(share * dayLight + (1.0 - share) * nightLight);
            }
        }
    }
}

}  // namespace

// Gives 0.5 on the horizon and 0.75 at 3 degrees up (3 / 12 + 0.5); the clamp holds it at 0 or 1
// beyond the band.
double dayShare(double elevationDegrees) {
    return std::clamp(elevationDegrees / TWILIGHT_DEGREES + 0.5, 0.0, 1.0);
}

void blendDayAndNight(const unsigned char* day, const unsigned char* night, int width, int height,
                      const std::array<double, 3>& sun, unsigned char* out, unsigned threads) {
    prepareNormalsOfTexels();
    linearOfCode();
    encoder();
    // At least 1, since a step of 0 would keep blendRows on its first row forever.
    const int step = static_cast<int>(std::max(1U, threads));
    std::vector<std::thread> helpers;
    for (int first = 1; first < step; ++first) {
        // std::thread copies its arguments; std::cref hands over the caller's array instead, which
        // stays valid because the helpers are joined before this returns.
        helpers.emplace_back(blendRows, day, night, width, height, std::cref(sun), out, first,
                             step);
    }
    blendRows(day, night, width, height, sun, out, 0, step);
    for (std::thread& helper : helpers) helper.join();
}
