// The subsolar point, and moments in UTC.

#include "sun/sun.h"

#include <cctype>
#include <cmath>

namespace {

// Julian days begin at noon, hence the half for an epoch at midnight.
constexpr double UNIX_EPOCH_JULIAN_DAY = 2440587.5;
constexpr double J2000_JULIAN_DAY = 2451545.0;
constexpr double SECONDS_PER_DAY = 86400.0;

// An angle in degrees brought into [0, 360).
double withinOneTurn(double degrees) {
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 here.
    const double turned = std::fmod(degrees, 360.0);
    return turned < 0.0 ? turned + 360.0 : turned;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so a negative year is shifted first to round down: -1 gives
    // era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Months run from March as 0, and (153 * m + 2) / 5 is the number of days before month m: 31
    // for April, 61 for May.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and day 135080 of it make 719468,
    // so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must already be known to lie in 1 to 12.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The number of DIGITS digits at TEXT[AT], or -1.
int digitsAt(const std::string& text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        // isdigit is undefined for a negative char, hence the cast.
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

Facing subsolarPoint(double unixSeconds) {
    // Days since J2000, fraction included; negative for earlier moments.
    const double n = unixSeconds / SECONDS_PER_DAY + UNIX_EPOCH_JULIAN_DAY - J2000_JULIAN_DAY;
    const double meanLongitude = withinOneTurn(280.460 + 0.9856474 * n);
    const double meanAnomaly = withinOneTurn(357.528 + 0.9856003 * n) * DEGREE;
    const double eclipticLongitude =
        (meanLongitude + 1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2.0 * meanAnomaly)) *
        DEGREE;
    const double obliquity = (23.439 - 0.0000004 * n) * DEGREE;
    // atan2 keeps the quadrant, which a plain arctangent of the ratio would lose.
    const double rightAscension =
        std::atan2(std::cos(obliquity) * std::sin(eclipticLongitude), std::cos(eclipticLongitude)) /
        DEGREE;
    const double declination =
        std::asin(std::sin(obliquity) * std::sin(eclipticLongitude)) / DEGREE;
    const double siderealTime = withinOneTurn(280.46061837 + 360.98564736629 * n);
    // The Sun is overhead on the meridian whose sidereal time equals its right ascension, so
    // Greenwich's sidereal time is subtracted. A result of 200 then becomes -160, that is, 160
    // west.
    double longitude = withinOneTurn(rightAscension - siderealTime);
    if (longitude > 180.0) longitude -= 360.0;
    return {longitude, declination};
}

std::optional<std::int64_t> parseUtcMoment(const std::string& text) {
    // YYYY-MM-DDTHH:MM, then :SS or not, then Z.
    const bool withSeconds = text.size() == 20;
    // The length is settled first, which keeps the fixed positions read below within the text.
    if (text.size() != 17 && !withSeconds) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text.back() != 'Z' || (withSeconds && text[16] != ':')) {
        return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = withSeconds ? digitsAt(text, 17, 2) : 0;
    // A field that is not all digits came back as -1 and fails its lower bound here. A leap
    // second, :60, is refused too.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    // Comes after the month's check because daysInMonth indexes by it. 2028-02-29 passes and
    // 2027-02-29 does not.
    if (day > daysInMonth(year, month)) return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 +
           std::int64_t{minute} * 60 + second;
}

std::array<double, 3> directionSeenFrom(Facing facing, Facing place) {
    const Axes axes = axesFacing(facing);
    const double longitude = place.longitude * DEGREE;
    const double latitude = place.latitude * DEGREE;
    // Earth-fixed axes: x through latitude 0, longitude 0, y through 90 east, z through the north
    // pole.
    const double earth[3] = {std::cos(latitude) * std::cos(longitude),
                             std::cos(latitude) * std::sin(longitude), std::sin(latitude)};
    std::array<double, 3> seen{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each sum builds up the dot product of the place's vector with one of the view's axes,
        // starting from the zeros above.
        seen[0] += earth[i] * axes.right[i];
        seen[1] += earth[i] * axes.up[i];
        seen[2] += earth[i] * axes.towardViewer[i];
    }
    return seen;
}
