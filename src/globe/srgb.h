// sRGB codes and linear light, for the converter's filtering and the live Earth's blend alike.

#ifndef GEOCENTRIC_SRGB_H
#define GEOCENTRIC_SRGB_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

// An sRGB value, 0 to 1, in linear light.
inline double linearOfSrgb(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// Each 8-bit code in linear light, looked up rather than raised to a power per sample.
struct LinearOfCode {
    LinearOfCode() {
        for (int code = 0; code < 256; ++code) {
            values[static_cast<std::size_t>(code)] = static_cast<float>(linearOfSrgb(code / 255.0));
        }
    }
    [[nodiscard]] float operator()(unsigned char code) const { return values[code]; }
    std::array<float, 256> values{};
};

// Linear light back to 8 bits, by the thresholds halfway between the codes' linear values, so
// that no power function runs per texel.
class SrgbEncoder {
  public:
    SrgbEncoder() {
        for (int value = 0; value < 255; ++value) {
            thresholds_[static_cast<std::size_t>(value)] = linearOfSrgb((value + 0.5) / 255.0);
        }
    }
    [[nodiscard]] unsigned char operator()(double linear) const {
        return static_cast<unsigned char>(
            std::upper_bound(thresholds_.begin(), thresholds_.end(), linear) - thresholds_.begin());
    }

  private:
    std::array<double, 255> thresholds_{};
};

#endif
