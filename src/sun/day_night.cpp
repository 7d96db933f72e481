// Day and night on the earth image, texel by texel.

#include "sun/day_night.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

#include "globe/globe.h"

namespace {

double linearOfSrgb(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// sRGB codes in linear light, and back by the thresholds halfway between the codes' linear values.
struct Transfer {
    Transfer() {
        for (int code = 0; code < 256; ++code) {
            linear[static_cast<std::size_t>(code)] = static_cast<float>(linearOfSrgb(code / 255.0));
            thresholds[static_cast<std::size_t>(code)] =
                static_cast<float>(linearOfSrgb((code + 0.5) / 255.0));
        }
    }
    [[nodiscard]] unsigned char encode(float value) const {
        return static_cast<unsigned char>(std::min<std::ptrdiff_t>(
            255, std::upper_bound(thresholds.begin(), thresholds.end() - 1, value) -
                     thresholds.begin()));
    }
    std::array<float, 256> linear{};
    std::array<float, 256> thresholds{};
};

const Transfer& transfer() {
    static const Transfer table;
    return table;
}

void blendRows(const unsigned char* day, const unsigned char* night, int width, int height,
               const std::array<double, 3>& sun, unsigned char* out, int firstRow, int step) {
    const Transfer& light = transfer();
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
            const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 3;
            for (std::size_t channel = at; channel < at + 3; ++channel) {
                const double dayLight = light.linear[day[channel]];
                const double nightLight = night != nullptr ? light.linear[night[channel]]
                                                           : dayLight * DAYLIGHT_LEFT_AT_NIGHT;
                out[channel] =
                    light.encode(static_cast<float>(share * dayLight + (1.0 - share) * nightLight));
            }
        }
    }
}

}  // namespace

double dayShare(double elevationDegrees) {
    return std::clamp(elevationDegrees / TWILIGHT_DEGREES + 0.5, 0.0, 1.0);
}

void blendDayAndNight(const unsigned char* day, const unsigned char* night, int width, int height,
                      const std::array<double, 3>& sun, unsigned char* out, unsigned threads) {
    prepareNormalsOfTexels();
    transfer();
    const int step = static_cast<int>(std::max(1U, threads));
    std::vector<std::thread> helpers;
    for (int first = 1; first < step; ++first) {
        helpers.emplace_back(blendRows, day, night, width, height, std::cref(sun), out, first,
                             step);
    }
    blendRows(day, night, width, height, sun, out, 0, step);
    for (std::thread& helper : helpers) helper.join();
}
