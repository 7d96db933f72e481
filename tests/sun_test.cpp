// The Sun's place against published moments, the moments the program is told, and the earth image
// of a moment: day, night and the twilight between them in linear light.

#include "sun/sun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "named_case.h"
#include "sun/day_night.h"

namespace {

struct MomentCase : NamedCase {
    std::string moment;
    double latitude;   // where the Sun stands, published
    double longitude;  // likewise, or NAN where the moment gives none
};

// Equinoxes (the Sun over the equator) and solstices (over the tropic: the mean obliquity of that
// year) from 1950 to 2050, as almanacs publish them to the minute; and noon at Greenwich on the
// days of the equation of time's extremes (16 min 25 s on 3 November, -14 min 13 s on 11
// February), when the Sun stands that far west or east of it.
const MomentCase momentCases[] = {
    {{"MarchEquinox1950"}, "1950-03-21T04:35Z", 0.0, NAN},
    {{"JuneSolstice1950"}, "1950-06-21T23:36Z", 23.4458, NAN},
    {{"MarchEquinox2000"}, "2000-03-20T07:35Z", 0.0, NAN},
    {{"JuneSolstice2000"}, "2000-06-21T01:48Z", 23.4393, NAN},
    {{"SeptemberEquinox2000"}, "2000-09-22T17:27Z", 0.0, NAN},
    {{"DecemberSolstice2000"}, "2000-12-21T13:37Z", -23.4393, NAN},
    {{"MarchEquinox2024"}, "2024-03-20T03:06Z", 0.0, NAN},
    {{"JuneSolstice2024"}, "2024-06-20T20:51Z", 23.4362, NAN},
    {{"SeptemberEquinox2024"}, "2024-09-22T12:44Z", 0.0, NAN},
    {{"DecemberSolstice2024"}, "2024-12-21T09:20Z", -23.4362, NAN},
    {{"MarchEquinox2050"}, "2050-03-20T09:20Z", 0.0, NAN},
    {{"JuneSolstice2050"}, "2050-06-21T02:33Z", 23.4328, NAN},
    {{"NoonOfTheLargestEquationOfTime"}, "2024-11-03T12:00Z", NAN, -16.4167 / 4},
    {{"NoonOfTheSmallestEquationOfTime"}, "2024-02-11T12:00Z", NAN, 14.2167 / 4},
};

class SubsolarPoint : public ::testing::TestWithParam<MomentCase> {};

TEST_P(SubsolarPoint, IsWithinAFiftiethOfADegreeOfThePublishedOne) {
    const MomentCase& c = GetParam();
    const std::optional<std::int64_t> moment = parseUtcMoment(c.moment);
    if (!moment) {
        ADD_FAILURE() << "not a moment: " << c.moment;
        return;
    }
    const Facing sun = subsolarPoint(static_cast<double>(*moment));
    if (!std::isnan(c.latitude)) {
        EXPECT_NEAR(sun.latitude, c.latitude, 0.05);
    }
    if (!std::isnan(c.longitude)) {
        EXPECT_NEAR(sun.longitude, c.longitude, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(PublishedMoments, SubsolarPoint, ::testing::ValuesIn(momentCases),
                         caseName);

TEST(UtcMoments, AreReadToTheSecond) {
    EXPECT_EQ(parseUtcMoment("1970-01-01T00:00Z"), 0);
    EXPECT_EQ(parseUtcMoment("2000-01-01T12:00Z"), 946728000);
    EXPECT_EQ(parseUtcMoment("2027-03-20T16:45Z"), 1805561100);
    EXPECT_EQ(parseUtcMoment("2027-03-20T16:45:30Z"), 1805561130);
    EXPECT_EQ(parseUtcMoment("2028-02-29T00:00Z"), 1835395200);
    EXPECT_EQ(parseUtcMoment("1969-12-31T23:59Z"), -60);
}

TEST(UtcMoments, RefuseAnythingElse) {
    for (const char* text :
         {"", "tomorrow", "2027-13-01T00:00Z", "2027-00-10T00:00Z", "2027-02-29T00:00Z",
          "2027-04-31T00:00Z", "2027-03-20T24:00Z", "2027-03-20T12:60Z", "2027-03-20T12:00:60Z",
          "2027-03-20T16:45", "2027-03-20 16:45Z", "2027-03-20T16:45+01:00", "27-03-20T16:45Z",
          "2027-3-20T16:45Z", "2027-03-20T16:45:5Z", "+2027-03-20T16:45Z"}) {
        EXPECT_FALSE(parseUtcMoment(text).has_value()) << text;
    }
}

TEST(DirectionSeenFrom, PutsTheFaceAheadAndItsNeighboursEastAndNorth) {
    const Facing face{20.0, 10.0};
    const auto ahead = directionSeenFrom(face, face);
    EXPECT_NEAR(ahead[2], 1.0, 1e-12);
    const auto east = directionSeenFrom(face, {110.0, 0.0});
    EXPECT_GT(east[0], 0.98);
    const auto north = directionSeenFrom(face, {20.0, 90.0});
    EXPECT_NEAR(north[1], std::cos(10.0 * DEGREE), 1e-12);
    const auto behind = directionSeenFrom(face, {-160.0, -10.0});
    EXPECT_NEAR(behind[2], -1.0, 1e-12);
}

double linearOfSrgb(int code) {
    const double encoded = code / 255.0;
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The code whose linear light is nearest.
int srgbOfLinear(double linear) {
    int best = 0;
    for (int code = 1; code < 256; ++code) {
        if (std::fabs(linearOfSrgb(code) - linear) < std::fabs(linearOfSrgb(best) - linear)) {
            best = code;
        }
    }
    return best;
}

// An odd side, so that the middle texel stands for the normal that faces the eye.
constexpr int SIDE = 63;

std::vector<unsigned char> solid(int r, int g, int b) {
    std::vector<unsigned char> image;
    for (int i = 0; i < SIDE * SIDE; ++i) {
        image.push_back(static_cast<unsigned char>(r));
        image.push_back(static_cast<unsigned char>(g));
        image.push_back(static_cast<unsigned char>(b));
    }
    return image;
}

struct BlendCase : NamedCase {
    std::array<double, 3> sun;  // in the eye's frame
    bool withNight;
    double dayShare;  // of the middle texel's light
};

const BlendCase blendCases[] = {
    {{"SunOverTheTexel"}, {0.0, 0.0, 1.0}, true, 1.0},
    {{"SunBehindTheTexel"}, {0.0, 0.0, -1.0}, true, 0.0},
    {{"SunOnTheHorizonToTheEast"}, {1.0, 0.0, 0.0}, true, 0.5},
    {{"SunOnTheHorizonToTheNorth"}, {0.0, 1.0, 0.0}, true, 0.5},
    {{"SunThreeDegreesUp"}, {-std::cos(3 * DEGREE), 0.0, std::sin(3 * DEGREE)}, true, 0.75},
    {{"SunBehindWithoutNightImage"}, {0.0, 0.0, -1.0}, false, 0.0},
    {{"TerminatorWithoutNightImage"}, {0.0, -1.0, 0.0}, false, 0.5},
};

class DayAndNight : public ::testing::TestWithParam<BlendCase> {};

TEST_P(DayAndNight, BlendInLinearLight) {
    const BlendCase& c = GetParam();
    const std::vector<unsigned char> day = solid(200, 150, 40);
    const std::vector<unsigned char> night = solid(10, 30, 90);
    std::vector<unsigned char> out(day.size());
    blendDayAndNight(day.data(), c.withNight ? night.data() : nullptr, SIDE, SIDE, c.sun,
                     out.data(), 3);
    const std::size_t middle = (static_cast<std::size_t>(SIDE / 2) * SIDE + SIDE / 2) * 3;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const double dayLight = linearOfSrgb(day[channel]);
        const double nightLight =
            c.withNight ? linearOfSrgb(night[channel]) : dayLight * DAYLIGHT_LEFT_AT_NIGHT;
        const int expected = srgbOfLinear(c.dayShare * dayLight + (1.0 - c.dayShare) * nightLight);
        EXPECT_EQ(out[middle + channel], expected) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Texels, DayAndNight, ::testing::ValuesIn(blendCases), caseName);

// Every texel by day or by night is the image's own, and each row comes out whatever the threads.
TEST(DayAndNightImage, IsTheDayImageBySunAndTheNightImageWithout) {
    std::vector<unsigned char> day(std::size_t{SIDE} * SIDE * 3);
    std::vector<unsigned char> night(day.size());
    for (std::size_t i = 0; i < day.size(); ++i) {
        day[i] = static_cast<unsigned char>(i * 7);
        night[i] = static_cast<unsigned char>(i * 13 + 5);
    }
    std::vector<unsigned char> noon(day.size());
    blendDayAndNight(day.data(), night.data(), SIDE, SIDE, {0.0, 0.0, 1.0}, noon.data(), 1);
    std::vector<unsigned char> midnight(day.size());
    blendDayAndNight(day.data(), night.data(), SIDE, SIDE, {0.0, 0.0, -1.0}, midnight.data(), 5);
    // The disc's rim stands for normals just short of the limb, which this Sun leaves in twilight.
    const std::size_t middleRow = static_cast<std::size_t>(SIDE / 2) * SIDE * 3;
    const std::size_t quarter = SIDE / 4;
    for (std::size_t i = middleRow + 3 * quarter; i < middleRow + 9 * quarter; ++i) {
        EXPECT_EQ(noon[i], day[i]) << "byte " << i;
        EXPECT_EQ(midnight[i], night[i]) << "byte " << i;
    }
    std::vector<unsigned char> alone(day.size());
    blendDayAndNight(day.data(), night.data(), SIDE, SIDE, {0.6, 0.0, 0.8}, alone.data(), 1);
    std::vector<unsigned char> shared(day.size());
    blendDayAndNight(day.data(), night.data(), SIDE, SIDE, {0.6, 0.0, 0.8}, shared.data(), 7);
    EXPECT_EQ(alone, shared);
}

}  // namespace

namespace {

// The face an earth image's header names, as geocentric-earth writes it and the program reads it.
TEST(FacingComment, IsReadBackAsWritten) {
    const Facing facing{-100.25, 40.5};
    const std::optional<Facing> read = facingOfComments("# made here\n" + facingComment(facing));
    if (!read) {
        ADD_FAILURE() << "no face read back";
        return;
    }
    EXPECT_EQ(read->longitude, facing.longitude);
    EXPECT_EQ(read->latitude, facing.latitude);
    EXPECT_EQ(facingComment({20.0, 10.0}), "# centre 20,10\n");
}

TEST(FacingComment, IsNoneWhereNoLineSaysAPlace) {
    for (const char* comments : {"", "# made by hand\n", "# centre 200,10\n", "# centre 20,95\n",
                                 "# centre 20\n", "# centre twenty,10\n", "# centre 20,10 or so\n",
                                 "# made # centre 20,10\n", "# centred 20,10\n"}) {
        EXPECT_FALSE(facingOfComments(comments).has_value()) << comments;
    }
}

}  // namespace
