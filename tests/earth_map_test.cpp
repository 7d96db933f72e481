// The earth image from a map: its projection against GL's own sphere-map formula run forwards,
// which way north and east come out, the filtering in linear light, and the map reader's answers
// for files that are no map.

#include "earth_map/earth_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "named_case.h"
#include "scene_facts/scene_facts.h"
#include "test_files.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEGREE = PI / 180.0;

// The texture coordinates GL's sphere map gives the point of the earth sphere whose normal, in eye
// space, is `normal`, with the sphere at the initial zoom straight ahead: r = u - 2 n (n . u),
// m = 2 sqrt(rx^2 + ry^2 + (rz + 1)^2), s = rx / m + 1/2, t = ry / m + 1/2.
std::array<double, 2> sphereMapOf(std::array<double, 3> normal) {
    const double point[3] = {EARTH_RADIUS * normal[0], EARTH_RADIUS * normal[1],
                             INITIAL_ZOOM + EARTH_RADIUS * normal[2]};
    const double length =
        std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
    const double u[3] = {point[0] / length, point[1] / length, point[2] / length};
    const double along = normal[0] * u[0] + normal[1] * u[1] + normal[2] * u[2];
    const double r[3] = {u[0] - 2 * along * normal[0], u[1] - 2 * along * normal[1],
                         u[2] - 2 * along * normal[2]};
    const double m = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
    return {r[0] / m + 0.5, r[1] / m + 0.5};
}

// The eye-space normal of a place, for the globe facing `facing`: x east, y north, z at the eye.
std::array<double, 3> normalOf(double longitude, double latitude, Facing facing) {
    const double lon = longitude * DEGREE;
    const double lat = latitude * DEGREE;
    const double earth[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                             std::sin(lat)};
    const double flon = facing.longitude * DEGREE;
    const double flat = facing.latitude * DEGREE;
    const double east[3] = {-std::sin(flon), std::cos(flon), 0};
    const double north[3] = {-std::sin(flat) * std::cos(flon), -std::sin(flat) * std::sin(flon),
                             std::cos(flat)};
    const double toward[3] = {std::cos(flat) * std::cos(flon), std::cos(flat) * std::sin(flon),
                              std::sin(flat)};
    auto dot = [&](const double* axis) {
        return earth[0] * axis[0] + earth[1] * axis[1] + earth[2] * axis[2];
    };
    return {dot(east), dot(north), dot(toward)};
}

double longitudeGap(double a, double b) {
    const double gap = std::fmod(std::fabs(a - b), 360.0);
    return std::min(gap, 360.0 - gap);
}

struct FacingCase : NamedCase {
    Facing facing;
};

class Projection : public testing::TestWithParam<FacingCase> {};

// Places all over the side of the globe that the start shows (their normals within the limb,
// acos(radius / distance) from the line of sight), taken through GL's sphere map and back.
TEST_P(Projection, IsTheSphereMapInverted) {
    const Facing facing = GetParam().facing;
    const double limb = std::acos(EARTH_RADIUS / -INITIAL_ZOOM) / DEGREE;
    int places = 0;
    for (int step = 0; 7.5 * step < limb - 0.5; ++step) {
        const double away = 7.5 * step;
        for (int turn = 0; turn < 12; ++turn) {
            const double bearing = 30.0 * turn;
            // A place `away` degrees from the facing point, in the direction `bearing`.
            const double x = std::sin(away * DEGREE) * std::sin(bearing * DEGREE);
            const double y = std::sin(away * DEGREE) * std::cos(bearing * DEGREE);
            const double z = std::cos(away * DEGREE);
            double longitude = 0.0;
            double latitude = 0.0;
            // Find the place from its normal through the inverse with the facing point at 0, 0...
            const std::array<double, 2> st = sphereMapOf({x, y, z});
            ASSERT_TRUE(globePointOfTexel(st[0], st[1], facing, &longitude, &latitude));
            // ...and it must have that normal for the facing point asked for.
            const std::array<double, 3> normal = normalOf(longitude, latitude, facing);
            EXPECT_NEAR(normal[0], x, 1e-6) << away << " degrees away, bearing " << bearing;
            EXPECT_NEAR(normal[1], y, 1e-6) << away << " degrees away, bearing " << bearing;
            EXPECT_NEAR(normal[2], z, 1e-6) << away << " degrees away, bearing " << bearing;
            ++places;
        }
    }
    EXPECT_GT(places, 100);
}

// North up, east right, and the file's first row, t = 0, at the bottom: a texel right of the
// centre lies east of the facing point, one above it north.
TEST_P(Projection, PutsNorthUpAndEastRight) {
    const Facing facing = GetParam().facing;
    double longitude = 0.0;
    double latitude = 0.0;
    ASSERT_TRUE(globePointOfTexel(0.5, 0.5, facing, &longitude, &latitude));
    EXPECT_NEAR(longitudeGap(longitude, facing.longitude) * std::cos(facing.latitude * DEGREE), 0,
                1e-9);
    EXPECT_NEAR(latitude, facing.latitude, 1e-9);

    const std::array<double, 3> east = normalOf(facing.longitude + 1.0, facing.latitude, facing);
    if (std::fabs(facing.latitude) < 89.0) {
        EXPECT_GT(sphereMapOf(east)[0], 0.5);
    }
    // At a pole every way is south.
    if (std::fabs(facing.latitude) == 90.0) return;
    double northLatitude = 0.0;
    ASSERT_TRUE(globePointOfTexel(0.5, 0.75, facing, &longitude, &northLatitude));
    double southLatitude = 0.0;
    ASSERT_TRUE(globePointOfTexel(0.5, 0.25, facing, &longitude, &southLatitude));
    EXPECT_GT(northLatitude, southLatitude);
}

INSTANTIATE_TEST_SUITE_P(Facings, Projection,
                         testing::Values(FacingCase{{"DefaultAfricaAndEurope"}, DEFAULT_FACING},
                                         FacingCase{{"NullIsland"}, {0.0, 0.0}},
                                         FacingCase{{"AcrossTheDateLine"}, {179.5, -20.0}},
                                         FacingCase{{"WestAndSouth"}, {-75.0, -40.0}},
                                         FacingCase{{"NorthPole"}, {0.0, 90.0}},
                                         FacingCase{{"SouthPole"}, {-180.0, -90.0}}),
                         caseName);

TEST(Projection, LeavesOutTheCornersBeyondTheDisc) {
    double longitude = 0.0;
    double latitude = 0.0;
    EXPECT_FALSE(globePointOfTexel(0.0, 0.0, DEFAULT_FACING, &longitude, &latitude));
    EXPECT_FALSE(globePointOfTexel(0.99, 0.99, DEFAULT_FACING, &longitude, &latitude));
    EXPECT_TRUE(globePointOfTexel(0.5, 0.999, DEFAULT_FACING, &longitude, &latitude));
}

template <typename ColourAt>
std::vector<unsigned char> pixelsOf(int width, int height, ColourAt colourAt) {
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (unsigned char channel : colourAt(x, y)) pixels.push_back(channel);
        }
    }
    return pixels;
}

// One colour in: the same colour out, at every texel, the poles, the limb and the corners
// included, since an average of equal values in linear light encodes back to the value.
TEST(EarthDisc, OfOneColourIsThatColourEverywhere) {
    const EarthMap map = mapOfPixels(64, 32, pixelsOf(64, 32, [](int, int) {
                                         return std::array<unsigned char, 3>{200, 90, 17};
                                     }));
    const std::vector<unsigned char> disc = makeEarthDisc(map, {33.0, 61.0}, 64);
    ASSERT_EQ(disc.size(), 64U * 64U * 3U);
    for (std::size_t i = 0; i < disc.size(); i += 3) {
        ASSERT_EQ(disc[i], 200) << "texel " << i / 3;
        ASSERT_EQ(disc[i + 1], 90) << "texel " << i / 3;
        ASSERT_EQ(disc[i + 2], 17) << "texel " << i / 3;
    }
}

// Black and white columns a map pixel wide, far finer than a texel: averaged in linear light they
// give half the light, 188 in sRGB; averaged in the file's values they would give 128.
TEST(EarthDisc, AveragesFineDetailInLinearLight) {
    const EarthMap map = mapOfPixels(8192, 4096, pixelsOf(8192, 4096, [](int x, int) {
                                         const unsigned char v = x % 2 == 0 ? 0 : 255;
                                         return std::array<unsigned char, 3>{v, v, v};
                                     }));
    const std::vector<unsigned char> disc = makeEarthDisc(map, {0.0, 0.0}, 64);
    for (int row : {28, 32, 36}) {
        for (int column : {28, 32, 36}) {
            const std::size_t at = (static_cast<std::size_t>(row) * 64 + column) * 3;
            EXPECT_NEAR(disc[at], 188, 2) << "at " << column << ", " << row;
        }
    }
}

// The places of the map land where the projection says: a map whose red is its longitude and
// green its latitude gives, at each texel of the visible disc, the colours of the place there.
TEST(EarthDisc, ShowsEachTexelsPlace) {
    const int width = 720;
    const int height = 360;
    const EarthMap map = mapOfPixels(width, height, pixelsOf(width, height, [&](int x, int y) {
                                         return std::array<unsigned char, 3>{
                                             static_cast<unsigned char>(x * 256 / width),
                                             static_cast<unsigned char>(y * 256 / height), 0};
                                     }));
    const Facing facing{-40.0, 25.0};
    const int size = 128;
    const std::vector<unsigned char> disc = makeEarthDisc(map, facing, size);
    int checked = 0;
    for (int row = 8; row < size; row += 16) {
        for (int column = 8; column < size; column += 16) {
            const double s = (column + 0.5) / size;
            const double t = (row + 0.5) / size;
            double longitude = 0.0;
            double latitude = 0.0;
            if ((2 * s - 1) * (2 * s - 1) + (2 * t - 1) * (2 * t - 1) > 0.6) continue;
            ASSERT_TRUE(globePointOfTexel(s, t, facing, &longitude, &latitude));
            const std::size_t at = (static_cast<std::size_t>(row) * size + column) * 3;
            // Away from the date line, where red jumps from 255 to 0.
            if (std::fabs(longitude) > 170.0) continue;
            const double red = (longitude + 180.0) / 360.0 * 256.0;
            const double green = (90.0 - latitude) / 180.0 * 256.0;
            // The map's steps are sRGB codes averaged in linear light: within a few codes.
            EXPECT_NEAR(disc[at], red, 4) << "at " << column << ", " << row;
            EXPECT_NEAR(disc[at + 1], green, 4) << "at " << column << ", " << row;
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

struct BadMapCase : NamedCase {
    std::string bytes;  // empty: the path is a folder
    MapReadResult expected;
};

class MapReader : public testing::TestWithParam<BadMapCase> {};

TEST_P(MapReader, RefusesWhatIsNoMap) {
    ScratchFolder scratch("map-reader");
    ASSERT_TRUE(scratch.ready());
    const std::string path = scratch / "map";
    const BadMapCase& bad = GetParam();
    ASSERT_TRUE(writeFile(path, bad.bytes));
    EarthMap map;
    const MapRead read = readEarthMap(path.c_str(), &map);
    EXPECT_EQ(read.result, bad.expected) << describeMapRead(read);
    EXPECT_EQ(map.pixels, nullptr);
}

// The bytes of a literal, NULs and all.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// A JPEG's start and a segment, and no scan; a PNG's signature and a header chunk cut off.
const std::string JPEG_START =
    bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00");
const std::string PNG_START = bytesOf("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR\x00\x00");

INSTANTIATE_TEST_SUITE_P(
    Files, MapReader,
    testing::Values(
        BadMapCase{{"Empty"}, "", MapReadResult::empty},
        BadMapCase{{"Text"}, "a list of places\n", MapReadResult::notAnImage},
        BadMapCase{{"AsciiPixmap"}, "P3\n1 1\n255\n0 0 0\n", MapReadResult::notAnImage},
        BadMapCase{{"JpegWithoutItsScan"}, JPEG_START, MapReadResult::cutShort},
        BadMapCase{{"PngCutInItsHeader"}, PNG_START, MapReadResult::cutShort},
        BadMapCase{
            {"PpmCutInItsPixels"}, ppmHeader(4, 2) + std::string(10, 'x'), MapReadResult::cutShort},
        BadMapCase{{"PpmWithoutSize"}, "P6\n#\n", MapReadResult::cutShort},
        BadMapCase{{"PpmOfNoWidth"}, "P6\n0 2\n255\n", MapReadResult::broken},
        BadMapCase{{"PpmOfWords"}, "P6\nwide high\n255\n", MapReadResult::broken},
        // At the bound a map is taken (and this one is then found short); past it,
        // refused before its data is looked at.
        BadMapCase{{"PpmAtThePixelBound"}, ppmHeader(43200, 21600), MapReadResult::cutShort},
        BadMapCase{{"PpmPastThePixelBound"}, ppmHeader(43201, 21600), MapReadResult::pastBounds}),
    caseName);

TEST(MapReader, SaysWhyOfAMissingFileAndAFolder) {
    ScratchFolder scratch("map-reader");
    ASSERT_TRUE(scratch.ready());
    EarthMap map;
    const std::string missing = scratch / "missing.jpg";
    const MapRead gone = readEarthMap(missing.c_str(), &map);
    EXPECT_EQ(gone.result, MapReadResult::cannotOpen);
    EXPECT_EQ(describeMapRead(gone), "No such file or directory");
    const MapRead folder = readEarthMap(scratch.path().c_str(), &map);
    EXPECT_EQ(folder.result, MapReadResult::notRegular);
}

TEST(MapReader, ReadsEightAndSixteenBitPpmAlike) {
    ScratchFolder scratch("map-reader");
    ASSERT_TRUE(scratch.ready());
    for (bool sixteen : {false, true}) {
        const std::string path = scratch / (sixteen ? "16.ppm" : "8.ppm");
        ASSERT_TRUE(writeFile(path, solidPpm(6, 3, {12, 200, 255}, sixteen)));
        EarthMap map;
        ASSERT_EQ(readEarthMap(path.c_str(), &map).result, MapReadResult::ok) << path;
        ASSERT_EQ(map.width, 6);
        ASSERT_EQ(map.height, 3);
        EXPECT_FALSE(mapIsStretched(map));
        for (int i = 0; i < 18; i += 3) {
            EXPECT_EQ(map.pixels[i], 12);
            EXPECT_EQ(map.pixels[i + 1], 200);
            EXPECT_EQ(map.pixels[i + 2], 255);
        }
    }
}

// The map fuzzer's corpus, read or refused with a reason, every pixel of a map that is read there.
TEST(MapReader, ReadsOrRefusesEveryFileOfTheFuzzingCorpus) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MAP_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        EarthMap map;
        const MapRead read = readEarthMap(entry.path().string().c_str(), &map);
        if (read.result == MapReadResult::ok) {
            ASSERT_NE(map.pixels, nullptr);
            EXPECT_GT(map.width, 0);
            EXPECT_GT(map.height, 0);
        } else {
            EXPECT_EQ(map.pixels, nullptr);
            EXPECT_FALSE(describeMapRead(read).empty());
        }
        ++files;
    }
    EXPECT_GT(files, 0) << "the corpus is empty";
}

}  // namespace
