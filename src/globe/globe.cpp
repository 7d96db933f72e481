// The inverse of GL's sphere map for the earth sphere at the initial zoom, and the eye's axes on
// the globe.

#include "globe/globe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene_facts/scene_facts.h"

namespace {

// The radius in the texture for a normal at angle theta from the line of sight, as GL's sphere map
// computes it for a point of the earth sphere seen from the eye at the initial zoom.
double sphereMapRadius(double theta) {
    const double distance = -INITIAL_ZOOM;
    const double normalX = std::sin(theta);
    const double normalZ = std::cos(theta);
    // The point, in eye space, the sphere's centre straight ahead.
    const double pointX = EARTH_RADIUS * normalX;
    const double pointZ = -distance + EARTH_RADIUS * normalZ;
    const double length = std::sqrt(pointX * pointX + pointZ * pointZ);
    const double eyeX = pointX / length;
    const double eyeZ = pointZ / length;
    const double along = normalX * eyeX + normalZ * eyeZ;
    const double reflectedX = eyeX - 2.0 * along * normalX;
    const double reflectedZ = eyeZ - 2.0 * along * normalZ;
    const double m =
        2.0 * std::sqrt(reflectedX * reflectedX + (reflectedZ + 1.0) * (reflectedZ + 1.0));
    return 2.0 * reflectedX / m;
}

// theta for rho from 0 to 1, sampled finely enough that straight lines between the samples are
// off by far less than a texel of the largest image. The radius grows with theta from 0 at the
// centre through the limb (the texture's rim just outside it is seen only from farther away) to 1.
class RadiusToAngle {
  public:
    RadiusToAngle() {
        // The angle at which the radius reaches 1: past it the sphere map turns back.
        double low = 0.0;
        double high = PI / 2;
        for (int i = 0; i < 200; ++i) {
            const double middle = (low + high) / 2;
            const double rho = sphereMapRadius(middle);
            if (rho > 0.0 && rho < 1.0) {
                low = middle;
            } else {
                high = middle;
            }
        }
        const double rimAngle = low;
        for (int i = 0; i <= SAMPLES; ++i) {
            const double rho = static_cast<double>(i) / SAMPLES;
            double from = 0.0;
            double to = rimAngle;
            for (int step = 0; step < 60; ++step) {
                const double middle = (from + to) / 2;
                if (sphereMapRadius(middle) < rho) {
                    from = middle;
                } else {
                    to = middle;
                }
            }
            angles_[static_cast<std::size_t>(i)] = (from + to) / 2;
        }
    }

    [[nodiscard]] double operator()(double rho) const {
        const double at = std::min(1.0, std::max(0.0, rho)) * SAMPLES;
        const int below = std::min(SAMPLES - 1, static_cast<int>(at));
        const double part = at - below;
        return angles_[static_cast<std::size_t>(below)] * (1.0 - part) +
               angles_[static_cast<std::size_t>(below) + 1] * part;
    }

  private:
    static constexpr int SAMPLES = 1 << 16;
    std::vector<double> angles_ = std::vector<double>(SAMPLES + 1);
};

const RadiusToAngle& radiusToAngle() {
    static const RadiusToAngle table;
    return table;
}

}  // namespace

Axes axesFacing(Facing facing) {
    const double longitude = facing.longitude * DEGREE;
    const double latitude = facing.latitude * DEGREE;
    const double sinLongitude = std::sin(longitude);
    const double cosLongitude = std::cos(longitude);
    const double sinLatitude = std::sin(latitude);
    const double cosLatitude = std::cos(latitude);
    Axes axes;
    axes.right = {-sinLongitude, cosLongitude, 0.0};
    axes.up = {-sinLatitude * cosLongitude, -sinLatitude * sinLongitude, cosLatitude};
    axes.towardViewer = {cosLatitude * cosLongitude, cosLatitude * sinLongitude, sinLatitude};
    return axes;
}

void normalOfTexel(double s, double t, double* x, double* y, double* z) {
    const double a = 2.0 * s - 1.0;
    const double b = 2.0 * t - 1.0;
    const double rho = std::sqrt(a * a + b * b);
    const double theta = radiusToAngle()(rho);
    const double sinTheta = std::sin(theta);
    *x = rho > 0.0 ? sinTheta * a / rho : 0.0;
    *y = rho > 0.0 ? sinTheta * b / rho : 0.0;
    *z = std::cos(theta);
}

std::string facingComment(Facing facing) {
    char line[64];
    std::snprintf(line, sizeof line, "# centre %.10g,%.10g\n", facing.longitude, facing.latitude);
    return line;
}

std::optional<Facing> facingOfComments(const std::string& comments) {
    const std::string mark = "# centre ";
    for (std::size_t at = comments.find(mark); at != std::string::npos;
         at = comments.find(mark, at + 1)) {
        if (at != 0 && comments[at - 1] != '\n') continue;
        const char* start = comments.c_str() + at + mark.size();
        char* end = nullptr;
        Facing facing;
        facing.longitude = std::strtod(start, &end);
        if (end == start || *end != ',') continue;
        start = end + 1;
        facing.latitude = std::strtod(start, &end);
        if (end == start || (*end != '\n' && *end != '\0')) continue;
        // Written so that a NaN, which compares false, is no place either.
        const bool onTheGlobe =
            std::fabs(facing.longitude) <= 180.0 && std::fabs(facing.latitude) <= 90.0;
        if (!onTheGlobe) continue;
        return facing;
    }
    return std::nullopt;
}

void prepareNormalsOfTexels() {
    radiusToAngle();
}
