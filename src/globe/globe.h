// The globe as the earth image shows it. The globe never turns and its texture coordinates come
// from sphere mapping, so a texel stands for one direction of the surface's normal as the eye sees
// it. For the eye at the initial zoom's distance from a sphere of the earth's radius, the sphere
// map gives a point whose normal lies at angle theta from the line of sight a radius rho in the
// texture (its inscribed disc has radius 1) that depends on theta alone; this inverts it. (The
// orthographic disc, rho = sin theta, would set places some 5% of the globe's radius off, halfway
// out.)

#ifndef GEOCENTRIC_GLOBE_H
#define GEOCENTRIC_GLOBE_H

#include <array>
#include <optional>
#include <string>

#include "scene_facts/controls.h"

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double DEGREE = PI / 180.0;

// The place that faces the viewer, in degrees: east and north positive.
struct Facing {
    double longitude = 0.0;
    double latitude = 0.0;
};

// Where the default earth image faces, and any earth image whose header names no place.
inline constexpr Facing DEFAULT_FACING{DEFAULT_FACING_LONGITUDE, DEFAULT_FACING_LATITUDE};

// The eye's axes on the globe, as unit vectors of the Earth (x towards 0 E 0 N, y towards 90 E,
// z north): right is east and up is north at the place facing the viewer.
struct Axes {
    std::array<double, 3> right{};
    std::array<double, 3> up{};
    std::array<double, 3> towardViewer{};
};

Axes axesFacing(Facing facing);

// The comment line an earth image's header carries for the place it faces, "# centre LON,LAT\n",
// as geocentric-earth writes it.
std::string facingComment(Facing facing);

// The place that the comment lines of an earth image's header (each with its line end) say it
// faces; nothing when none of them says so, or says so with a place off the globe.
std::optional<Facing> facingOfComments(const std::string& comments);

// The normal that the texture point (s, t) stands for, in the eye's frame: x to the right (east at
// the face), y up (north), z towards the eye; the point's radius clamped to the disc.
void normalOfTexel(double s, double t, double* x, double* y, double* z);

// Makes the table that normalOfTexel reads, if it is not made yet: once, before threads share it.
void prepareNormalsOfTexels();

#endif
