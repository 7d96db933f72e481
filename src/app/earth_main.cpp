// geocentric-earth [--centre LON,LAT] [--size N] [--output FILE] MAP: makes the earth image from
// an equirectangular map, and writes it as earth_output.h says.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/earth_output.h"
#include "earth_map/earth_map.h"
#include "platform/platform.h"
#include "scene_facts/controls.h"
#include "scene_facts/scene_facts.h"

namespace {

std::string usage() {
    return "Usage: geocentric-earth [--centre LON,LAT] [--size N] [--output FILE] MAP\n"
           "Makes geocentric's earth image from MAP, a map of the whole Earth in the "
           "equirectangular\n"
           "form every world map is published in (twice as wide as high: longitude -180 to 180 "
           "from\n"
           "left to right, latitude 90 to -90 from top to bottom), as a JPEG, PNG or raw PPM "
           "file.\n"
           "\n" +
           usageOfOptions(CONVERTER_OPTIONS);
}

// The initial values stand for the options not given. An empty map means that none has been named
// yet, which is how main notices a second map or a missing one.
struct Options {
    Facing facing = DEFAULT_FACING;
    int size = DEFAULT_DISC_SIZE;
    std::string output = EARTH_IMAGE;
    std::string map;
};

// A number that is the whole text.
bool wholeNumber(const std::string& text, double* value) {
    // For an empty text strtod stops where it began, which is also the text's end, so the test
    // below would pass it as 0 and ",45" would be a place.
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // In "12.5N" strtod stops after four characters of five, so the text is refused. The finite
    // test refuses "inf", "nan" and numbers too large for a double, such as "1e999".
    return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Splits at the first comma, so "1,2,3" fails on its second part, "2,3". The facing is changed
// only when both numbers are good.
bool readFacing(const std::string& text, Facing* facing) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    double longitude = 0.0;
    double latitude = 0.0;
    if (!wholeNumber(text.substr(0, comma), &longitude) ||
        !wholeNumber(text.substr(comma + 1), &latitude)) {
        return false;
    }
    // Both ends of each range are allowed. A NaN would pass these comparisons, and is already
    // refused by wholeNumber.
    if (longitude < -180.0 || longitude > 180.0 || latitude < -90.0 || latitude > 90.0)
        return false;
    facing->longitude = longitude;
    facing->latitude = latitude;
    return true;
}

// Decimal digits alone, as the usage says: "1e3" and "0x400" are numbers to strtod, not sizes.
bool readSize(const std::string& text, int* size) {
    // Five digits make at most 99999, so the sum below cannot overflow an int. Leading zeros count
    // towards the five.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return false;
        // For "512" the value goes 5, 51, 512.
        value = value * 10 + (digit - '0');
    }
    if (value < MIN_DISC_SIZE || value > MAX_DISC_SIZE) return false;
    *size = value;
    return true;
}

// Status 2 marks a mistake in the command line, as against 1 for a map that cannot be read or an
// image that cannot be written.
int usageError(const std::string& problem) {
    std::fprintf(stderr, "geocentric-earth: %s\nTry 'geocentric-earth --help'.\n", problem.c_str());
    return 2;
}

// Progress on a terminal, for a run that has taken more than a second: one line, written over.
class ProgressLine {
  public:
    // The clock starts here and is not restarted for each step, so the second of silence is
    // counted over the whole run.
    explicit ProgressLine(std::string map)
        : map_(std::move(map)),
          terminal_(isTerminal(stderr)),
          began_(std::chrono::steady_clock::now()) {}
    ~ProgressLine() { finish(); }
    // Not copied, because the callbacks made by step hold this object's address, and a copy would
    // end the same line a second time.
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The callback keeps this object and the pointer `what`, not a copy of the text, so both must
    // outlive it. String literals do.
    Progress step(const char* what) {
        return [this, what](double done) { tell(what, done); };
    }

    // Ends the line, so that what follows has lines of its own.
    void finish() {
        // Nothing is written unless a line is showing, so calling this twice, or once more from
        // the destructor, adds no empty line.
        if (shown_) std::fputc('\n', stderr);
        shown_ = false;
    }

  private:
    void tell(const char* what, double done) {
        if (!terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        // Holds back only the first line. After finish has cleared shown_, the next step shows at
        // once if the second has already gone by.
        if (!shown_ && now - began_ < std::chrono::seconds(1)) return;
        // Rounded down, so 0.999 shows as 99 and 100 appears only when the work is done.
        const int percent = static_cast<int>(done * 100);
        // Skips a line that would read the same. The step's name is compared by address, which is
        // enough because one callback passes the same pointer each time.
        if (shown_ && percent == lastPercent_ && what == lastStep_) return;
        // The carriage return goes back to the start of the line and the percentage has a fixed
        // width, so each line covers the last of the same step. A step with a shorter name would
        // leave the old one's tail, hence the finish between steps.
        std::fprintf(stderr, "\rgeocentric-earth: %s: %s %3d%%", map_.c_str(), what, percent);
        std::fflush(stderr);
        shown_ = true;
        lastPercent_ = percent;
        lastStep_ = what;
    }

    std::string map_;
    bool shown_ = false;
    bool terminal_;
    std::chrono::steady_clock::time_point began_;
    int lastPercent_ = -1;
    const char* lastStep_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;  // after "--", every argument is a map's name
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            if (!options.map.empty()) return usageError("one map at a time: " + argument + "?");
            options.map = argument;
            continue;
        }
        // Acts as soon as it is reached: arguments after it are not looked at, while a mistake
        // before it has already ended the run.
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("geocentric-earth %s\n", GEOCENTRIC_VERSION);
            return 0;
        }
        if (argument.rfind("--", 0) == 0 && argument.size() > 2) {
            std::string name = argument;
            std::string value;
            // Takes "--size=512" as well as "--size 512". Only the first equals sign splits, so
            // "--output=a=b.ppm" names the file "a=b.ppm".
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            } else if (name == "--centre" || name == "--size" || name == "--output") {
                if (i + 1 == argc) return usageError(name + " needs a value");
                // The next argument is the value whatever it looks like, even if it begins with
                // dashes. The index moves on so that the loop does not read it again.
                value = argv[++i];
            }
            if (name == "--centre") {
                if (!readFacing(value, &options.facing)) {
                    return usageError(
                        "--centre takes LON,LAT in degrees, LON from -180 to 180 "
                        "and LAT from -90 to 90, not '" +
                        value + "'");
                }
            } else if (name == "--size") {
                if (!readSize(value, &options.size)) {
                    return usageError("--size takes a whole number from " +
                                      std::to_string(MIN_DISC_SIZE) + " to " +
                                      std::to_string(MAX_DISC_SIZE) + ", not '" + value + "'");
                }
            } else if (name == "--output") {
                // Reached by "--output=" or by an empty argument after "--output".
                if (value.empty()) return usageError("--output needs a file name");
                options.output = value;
            } else {
                return usageError("no option " + name);
            }
            continue;
        }
        if (!options.map.empty()) return usageError("one map at a time: " + argument + "?");
        options.map = argument;
    }
    if (options.map.empty()) return usageError("which map? Name a JPEG, PNG or PPM file");
    const EarthOutput output = earthOutputOf(options.output);
    // Refused, it is refused before the long work; writing there only says why.
    if (output.kind == EarthOutput::Kind::refused)
        return writeEarthOutput(output, options.output, {}, {});

    ProgressLine progress(options.map);
    EarthMap map;
    const MapRead read = readEarthMap(options.map.c_str(), &map, progress.step("reading"));
    // Ends the progress line first, so that an error or the warning below starts on a line of its
    // own.
    progress.finish();
    if (read.result != MapReadResult::ok) {
        std::fprintf(stderr, "geocentric-earth: %s: %s\n", options.map.c_str(),
                     describeMapRead(read).c_str());
        return 1;
    }
    // Only a warning: the run goes on with the map as it is.
    if (mapIsStretched(map)) {
        std::fprintf(stderr,
                     "geocentric-earth: %s is %d x %d, not twice as wide as high: taking it to "
                     "span longitudes -180 to 180 across and latitudes 90 to -90 down, stretched\n",
                     options.map.c_str(), map.width, map.height);
    }
    const std::vector<unsigned char> disc =
        makeEarthDisc(map, options.facing, options.size, progress.step("projecting"));
    // The disc holds all that is still needed, so the map is let go before the image is written.
    map = EarthMap{};
    progress.finish();
    // The face goes into the header, so that the program puts the Sun where it is over it.
    const std::string header = "P6\n" + facingComment(options.facing) +
                               std::to_string(options.size) + " " + std::to_string(options.size) +
                               "\n255\n";
    return writeEarthOutput(output, options.output, header, disc);
}
