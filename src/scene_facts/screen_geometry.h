#ifndef GEOCENTRIC_SCREEN_GEOMETRY_H
#define GEOCENTRIC_SCREEN_GEOMETRY_H

// Where the scene's spheres land on screen, derived from its geometry and projection.

#include <cmath>

#include "scene_facts/scene_facts.h"

inline constexpr int CENTRE = WINDOW_SIZE / 2;

// On-screen radius in pixels of a sphere of the given radius at the given distance from the eye.
inline double discRadius(double radius, double distance) {
    constexpr double PI = 3.14159265358979323846;
    const double halfFieldOfView = FIELD_OF_VIEW_DEGREES / 2 * PI / 180.0;
    return CENTRE * std::tan(std::asin(radius / distance)) / std::tan(halfFieldOfView);
}

// How far inside or outside a disc's edge a probe sits: a fraction of the disc, so that it lands
// in the same part of the shading at every window size, clear of the edge's blended pixels.
inline double probeMargin(double discRadius) {
    return 0.03 * discRadius;
}

// The globe's on-screen radius at the initial zoom.
inline double earthDiscRadius() {
    return discRadius(EARTH_RADIUS, -INITIAL_ZOOM);
}

#endif
