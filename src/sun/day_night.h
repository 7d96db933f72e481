// The earth image of a moment: the day image where the Sun is up, the night image where it is
// down, and a twilight band between them, blended in linear light.

#ifndef GEOCENTRIC_DAY_NIGHT_H
#define GEOCENTRIC_DAY_NIGHT_H

#include <array>

// The twilight band's width, centred on the terminator: from the Sun 6 degrees below the horizon
// (night) to 6 degrees above it (day).
inline constexpr double TWILIGHT_DEGREES = 12.0;

// What is left of the day image's light on the night side when there is no night image.
inline constexpr double DAYLIGHT_LEFT_AT_NIGHT = 0.08;

// The day image's share of the light at a place whose Sun stands at that elevation, in degrees: 1
// by day, 0 by night, and in between across the twilight band.
double dayShare(double elevationDegrees);

// Blends DAY and NIGHT (each WIDTH x HEIGHT x 3 bytes of sRGB, rows from the bottom, as the earth
// image is; NIGHT null for none: the day image dimmed) into OUT, for the Sun in the direction SUN
// of the eye's frame of the globe (globe.h), a unit vector. The rows are shared among THREADS
// threads, the calling one among them.
void blendDayAndNight(const unsigned char* day, const unsigned char* night, int width, int height,
                      const std::array<double, 3>& sun, unsigned char* out, unsigned threads);

#endif
