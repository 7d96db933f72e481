// write-scene-facts FILE: writes the scene's facts for the shell scripts and tests, as shell
// assignments, from the same header the program is compiled with: the window, the image files,
// the version and the window's class, the default earth image's face, and where the globe lands on
// screen. The scripts read the facts from this file alone.

#include <cmath>
#include <cstdio>
#include <string>

#include "scene_facts/controls.h"
#include "scene_facts/scene_facts.h"
#include "scene_facts/screen_geometry.h"

namespace {

// A word the shell takes as it is, whatever it holds: in single quotes, each ' as '\''.
std::string quoted(const char* text) {
    std::string word = "'";
    for (const char* c = text; *c != '\0'; ++c)
        word += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    return word + "'";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-scene-facts FILE\n");
        return 2;
    }
    // Binary, so that a Windows build writes the LF line ends the shell reads.
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const double globe = earthDiscRadius();
    std::fprintf(
        out, "# The scene's facts for the scripts, written by write-scene-facts at build time.\n");
    std::fprintf(out, "GEOCENTRIC_WINDOW_TITLE=%s\n", quoted(WINDOW_TITLE).c_str());
    std::fprintf(out, "GEOCENTRIC_WINDOW_SIZE=%d\n", WINDOW_SIZE);
    std::fprintf(out, "GEOCENTRIC_EARTH_IMAGE=%s\n", quoted(EARTH_IMAGE).c_str());
    std::fprintf(out, "GEOCENTRIC_SPACE_IMAGE=%s\n", quoted(SPACE_IMAGE).c_str());
    std::fprintf(out, "GEOCENTRIC_STAR_IMAGE=%s\n", quoted(STAR_IMAGE).c_str());
    std::fprintf(out, "GEOCENTRIC_NIGHT_IMAGE=%s\n", quoted(NIGHT_IMAGE).c_str());
    std::fprintf(out, "GEOCENTRIC_VERSION=%s\n", quoted(GEOCENTRIC_VERSION).c_str());
    std::fprintf(out, "GEOCENTRIC_APP_ID=%s\n", quoted(GEOCENTRIC_APP_ID).c_str());
    std::fprintf(out, "# The place the default earth image faces, degrees east and north.\n");
    std::fprintf(out, "GEOCENTRIC_FACING_LONGITUDE=%g\n", DEFAULT_FACING_LONGITUDE);
    std::fprintf(out, "GEOCENTRIC_FACING_LATITUDE=%g\n", DEFAULT_FACING_LATITUDE);
    std::fprintf(
        out,
        "# The globe's radius on screen in pixels, and the column of a probe just inside its\n");
    std::fprintf(out, "# left edge on the centre line.\n");
    std::fprintf(out, "GEOCENTRIC_GLOBE_RADIUS=%ld\n", std::lround(globe));
    std::fprintf(out, "GEOCENTRIC_GLOBE_EDGE_PROBE=%ld\n",
                 std::lround(CENTRE - (globe - probeMargin(globe))));
    // A scene of another height (a screen saver's) scales these; whole pixels scaled would carry
    // their rounding into a probe beside the halo's thin rim.
    std::fprintf(
        out,
        "# The radii of the globe and of its halo on screen, in window heights, for a scene\n");
    std::fprintf(out, "# of any height.\n");
    std::fprintf(out, "GEOCENTRIC_GLOBE_RADIUS_PER_HEIGHT=%.6f\n", globe / WINDOW_SIZE);
    std::fprintf(out, "GEOCENTRIC_HALO_RADIUS_PER_HEIGHT=%.6f\n",
                 discRadius(HALO_RADIUS, -INITIAL_ZOOM) / WINDOW_SIZE);
    std::fprintf(
        out,
        "# The globe's geometry: its radius, its distance from the eye at the start, and the\n");
    std::fprintf(out, "# vertical field of view in degrees.\n");
    std::fprintf(out, "GEOCENTRIC_EARTH_RADIUS=%g\n", EARTH_RADIUS);
    std::fprintf(out, "GEOCENTRIC_EYE_DISTANCE=%g\n", -INITIAL_ZOOM);
    std::fprintf(out, "GEOCENTRIC_FIELD_OF_VIEW=%g\n", FIELD_OF_VIEW_DEGREES);
    return std::fclose(out) == 0 ? 0 : 1;
}
