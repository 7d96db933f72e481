// Where the Sun stands over the Earth, and the moments it is asked for.

#ifndef GEOCENTRIC_SUN_H
#define GEOCENTRIC_SUN_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "globe/globe.h"

// The point of the Earth with the Sun in its zenith, in degrees east and north, at a moment in
// seconds since 1970 (UTC). From the Astronomical Almanac's low-precision formulae (the Sun's mean
// longitude and anomaly, its ecliptic longitude, the obliquity of the ecliptic, and Greenwich mean
// sidereal time from UT), good to about 0.01 degree from 1950 to 2050; universal time stands for
// terrestrial time, which moves the Sun by less than a thousandth of a degree.
Facing subsolarPoint(double unixSeconds);

// A moment written in ISO 8601 in UTC, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS followed by Z, in
// seconds since 1970; nothing for any other text or a date that does not exist.
std::optional<std::int64_t> parseUtcMoment(const std::string& text);

// The unit vector towards PLACE from the centre of the Earth, in the eye's frame of the globe that
// faces the viewer with FACING: x east and y north at the face, z towards the viewer.
std::array<double, 3> directionSeenFrom(Facing facing, Facing place);

#endif
