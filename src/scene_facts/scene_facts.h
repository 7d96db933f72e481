#ifndef GEOCENTRIC_SCENE_FACTS_H
#define GEOCENTRIC_SCENE_FACTS_H

#include <iterator>

// The fixed facts of the scene, in one place for the program, its tools and its tests: the image
// files, the window and the geometry. CMake reads the window size and the image names from here
// for the install and the documents, so each stays on one line of its own; the scripts read
// what write-scene-facts writes from here.

// The three image files, read from the working directory, in the order a frame loads them.
constexpr const char* EARTH_IMAGE = "earth32.ppm";
constexpr const char* SPACE_IMAGE = "urspace.ppm";
constexpr const char* STAR_IMAGE = "stars512r.ppm";
inline constexpr const char* IMAGE_FILES[] = {EARTH_IMAGE, SPACE_IMAGE, STAR_IMAGE};
inline constexpr int IMAGE_COUNT = static_cast<int>(std::size(IMAGE_FILES));
// The earth by night, city lights and all, beside them: the live Earth (--sun) shows it where the
// Sun is down. Its texels line up with the earth image's.
constexpr const char* NIGHT_IMAGE = "night32.ppm";

constexpr int WINDOW_SIZE = 800;
constexpr const char* WINDOW_TITLE = "Maybe we -are- the center of the universe,,,";

// The projection: vertical field of view, near and far planes. The aspect ratio stays 1.
constexpr double FIELD_OF_VIEW_DEGREES = 45.0;
constexpr double NEAR_PLANE = 1.0;
constexpr double FAR_PLANE = 200.0;

constexpr double INITIAL_ZOOM = -10.0;

constexpr double EARTH_RADIUS = 1.9;
constexpr double HALO_RADIUS = 1.95;
constexpr int SPHERE_SLICES = 50;
constexpr int SPHERE_STACKS = 50;

// The backdrop: a square of this half-size, at z = half-size in a frame moved by the distance.
constexpr float BACKDROP_DISTANCE = -120.0F;
constexpr float BACKDROP_HALF_SIZE = 70.0F;
constexpr float BOX_HALF_SIZE = 12.0F;

#endif
