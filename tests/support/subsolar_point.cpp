// subsolar-point MOMENT: prints where the Sun stands over the Earth at the moment (ISO 8601 in UTC,
// as --sun takes it), "LONGITUDE LATITUDE" in degrees east and north, for the tests to place the
// faces of their earth images about it.

#include <cstdio>
#include <optional>

#include "sun/sun.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: subsolar-point MOMENT\n");
        return 2;
    }
    const std::optional<std::int64_t> moment = parseUtcMoment(argv[1]);
    if (!moment) {
        std::fprintf(stderr, "subsolar-point: not a moment in UTC: %s\n", argv[1]);
        return 2;
    }
    const Facing sun = subsolarPoint(static_cast<double>(*moment));
    std::printf("%.6f %.6f\n", sun.longitude, sun.latitude);
    return 0;
}
