// The program's own options.

#include "app/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "scene_facts/controls.h"
#include "sun/sun.h"

namespace {

// X gives its resources ids of 29 bits: anything larger names no window, and cut to size it would
// name another one.
constexpr unsigned long LARGEST_X_ID = 0x1FFFFFFFUL;

// An option of the program's own as written: its name after one dash or two, and its value when
// it came joined to it with = (--images=FOLDER).
struct WrittenOption {
    std::string name;
    bool twoDashes = false;
    bool joinedValue = false;
    std::string value;
};

WrittenOption writtenOption(const char* argument) {
    WrittenOption written;
    if (argument[0] != '-') return written;
    written.twoDashes = argument[1] == '-';
    written.name = argument + (written.twoDashes ? 2 : 1);
    const std::size_t equals = written.name.find('=');
    if (equals != std::string::npos) {
        written.joinedValue = true;
        written.value = written.name.substr(equals + 1);
        written.name.erase(equals);
    }
    return written;
}

// A number as xscreensaver writes window ids (0x600008) or in decimal; 0 when it is not one.
unsigned long parseNumber(const std::string& text) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return 0;
    errno = 0;
    char* end = nullptr;
    // Hex with 0x, as xscreensaver and xwininfo write ids, or else decimal; never the octal that
    // strtoul's base 0 would make of a leading 0.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long id = std::strtoul(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') return 0;
    return id;
}

// An X window id; 0 when it is not one.
unsigned long parseWindowId(const std::string& text) {
    const unsigned long id = parseNumber(text);
    return id <= LARGEST_X_ID ? id : 0;
}

// What value the option takes: none, one of its own or joined to it with =, or one joined alone.
enum class OptionValue { none, required, joinedOnly };

OptionValue optionValue(const std::string& name) {
    for (const OptionFact& option : PROGRAM_OPTIONS) {
        if (name != option.name) continue;
        if (*option.value == '\0') return OptionValue::none;
        return *option.value == '[' ? OptionValue::joinedOnly : OptionValue::required;
    }
    return OptionValue::none;
}

// A number that is the whole text, finite and above 0.
bool positiveFactor(const std::string& text, double* factor) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) return false;
    char* end = nullptr;
    errno = 0;
    *factor = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(*factor) && *factor > 0.0;
}

// A whole decimal number from 0 to LARGEST that is the whole text.
bool wholeNumberUpTo(const std::string& text, long largest, long* number) {
    if (text.empty() || text.size() > 10) return false;
    long value = 0;
    for (const char digit : text) {
        if (std::isdigit(static_cast<unsigned char>(digit)) == 0) return false;
        value = value * 10 + (digit - '0');
    }
    if (value > largest) return false;
    *number = value;
    return true;
}

// The longest --delay taken, 100 s: past it the picture would all but stand still.
constexpr long LONGEST_FRAME_DELAY = 100000000;

}  // namespace

LaunchOptions readLaunchOptions(int* argc, char** argv) {
    LaunchOptions options;
    bool help = false;
    bool version = false;
    bool hostGiven = false;
    // The first problem is the one told.
    const auto refuse = [&options](const std::string& problem) {
        if (options.problem.empty()) options.problem = problem;
    };
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* argument = argv[i];
        const WrittenOption written = writtenOption(argument);
        // Two dashes are the program's own; one dash may be GLUT's, except -root and -window-id,
        // as xscreensaver's modules take them.
        const bool own = written.twoDashes || written.name == "root" || written.name == "window-id";
        if (!own) {
            argv[kept++] = argv[i];
            continue;
        }
        const OptionValue takes = optionValue("--" + written.name);
        const bool takesValue = takes == OptionValue::required;
        std::string value = written.value;
        if (takesValue && !written.joinedValue) {
            if (i + 1 >= *argc) {
                refuse(std::string(argument) + " needs a value");
                continue;
            }
            value = argv[++i];
        }
        if (takes == OptionValue::none && written.joinedValue) {
            refuse("--" + written.name + " takes no value");
        } else if (written.name == "help") {
            help = true;
        } else if (written.name == "version") {
            version = true;
        } else if (written.name == "root") {
            options.action = LaunchAction::screenSaver;
        } else if (written.name == "window-id") {
            options.action = LaunchAction::screenSaver;
            options.hostWindow = parseWindowId(value);
            if (options.hostWindow == 0) refuse("not a window id: " + value);
            hostGiven = true;
        } else if (written.name == "images") {
            if (value.empty()) refuse("--images needs a folder, not an empty name");
            options.imageFolder = value;
        } else if (written.name == "sun") {
            options.sun = true;
            if (written.joinedValue) {
                options.sunMoment = parseUtcMoment(value);
                if (!options.sunMoment) {
                    refuse("--sun takes a moment in UTC such as 2027-03-20T16:45Z, not '" + value +
                           "'");
                }
            }
        } else if (written.name == "time-lapse") {
            if (!positiveFactor(value, &options.timeLapse)) {
                refuse("--time-lapse takes a factor above 0, such as 3600, not '" + value + "'");
            }
        } else if (written.name == "delay") {
            if (!wholeNumberUpTo(value, LONGEST_FRAME_DELAY, &options.frameDelayMicroseconds)) {
                refuse("--delay takes microseconds, a whole number from 0 to " +
                       std::to_string(LONGEST_FRAME_DELAY) + ", not '" + value + "'");
            }
        } else {
            refuse(std::string("unknown option ") + argument);
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    if (options.timeLapse > 0.0 && !options.sun) refuse("--time-lapse needs --sun");
    // xscreensaver names its window in the environment; an id on the command line comes first.
    // Empty, as a shell's `XSCREENSAVER_WINDOW=` leaves it, it names none.
    const char* saverWindow = std::getenv("XSCREENSAVER_WINDOW");
    if (options.action == LaunchAction::screenSaver && !hostGiven && saverWindow != nullptr &&
        saverWindow[0] != '\0') {
        options.hostWindow = parseWindowId(saverWindow);
        if (options.hostWindow == 0) {
            refuse(std::string("XSCREENSAVER_WINDOW is not a window id: ") + saverWindow);
        }
    }
    if (help) {
        options.action = LaunchAction::help;
    } else if (version) {
        options.action = LaunchAction::version;
    } else if (!options.problem.empty()) {
        options.action = LaunchAction::badUsage;
    }
    return options;
}

LaunchOptions readScreenSaverArguments(int argc, char** argv) {
    LaunchOptions options;
    options.action = LaunchAction::settings;  // what Windows asks with no argument at all
    if (argc < 2) return options;
    const std::string argument = argv[1];
    char letter = 0;
    if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-')) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    }
    // A window's handle follows a colon, or comes as the next argument.
    const std::string rest = letter != 0 ? argument.substr(2) : std::string();
    const bool joined = !rest.empty() && rest[0] == ':';
    std::string handle;
    if (joined) {
        handle = rest.substr(1);
    } else if (!rest.empty()) {
        letter = 0;  // /sx and the like
    } else if (argc > 2) {
        handle = argv[2];
    }
    if (letter == 's' && !joined) {
        options.action = LaunchAction::screenSaver;
    } else if (letter == 'p') {
        options.action = LaunchAction::screenSaver;
        options.hostWindow = parseNumber(handle);
        if (options.hostWindow == 0) {
            options.action = LaunchAction::badUsage;
            options.problem = "/p needs the preview window's handle, not '" + handle + "'";
        }
    } else if (letter == 'c') {
        // A handle that is not one leaves the box without an owner.
        if (joined) options.hostWindow = parseNumber(handle);
    } else {
        options.action = LaunchAction::badUsage;
        options.problem = "unknown option " + argument + " (/s, /p HWND or /c)";
    }
    return options;
}

const char* usageText() {
    static const std::string usage =
        "Usage: geocentric [OPTION]... [X OPTION]...\n"
        "The heavens turn about a motionless Earth, in a window of its own or as a screen "
        "saver.\n"
        "\n" +
        usageOfOptions(PROGRAM_OPTIONS) +
        "\n"
        "Keys in the window:\n" +
        usageOfKeys() +
        "\n"
        "It shows the images in the folder it starts in, or else its own; a screen saver shows\n"
        "its own. Other options, such as -display and -geometry, go to GLUT.\n";
    return usage.c_str();
}
