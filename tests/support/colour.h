#ifndef GEOCENTRIC_COLOUR_H
#define GEOCENTRIC_COLOUR_H

// Colours as the tests expect them on screen, and comparing them with what a frame shows.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

using Rgb = std::array<double, 3>;  // 0..255 per channel, unclamped while expectations add up

inline Rgb operator+(Rgb a, Rgb b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Rgb scaled(Rgb c, double factor) {
    return {c[0] * factor, c[1] * factor, c[2] * factor};
}
// What a layer adds under the blending of the scene: its colour weighted by itself.
inline Rgb squared(Rgb c) {
    return {c[0] * c[0] / 255, c[1] * c[1] / 255, c[2] * c[2] / 255};
}
inline Rgb grey(double v) {
    return {v, v, v};
}
inline std::array<int, 3> bytesOf(Rgb c) {
    return {static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])};
}

inline std::string describe(Rgb c) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", c[0], c[1], c[2]);
    return text;
}

// Within the tolerance in every channel; an expectation above 255 shows as 255.
inline ::testing::AssertionResult nearColour(Rgb actual, Rgb expected, double tolerance = 3.0) {
    for (int channel = 0; channel < 3; ++channel) {
        if (std::fabs(actual[channel] - std::fmin(expected[channel], 255.0)) > tolerance) {
            return ::testing::AssertionFailure()
                   << describe(actual) << " instead of " << describe(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

#endif
