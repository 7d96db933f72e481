// The program's own options.

#include "app/options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The screen-saver options come with one dash, as xscreensaver's modules take them, or two.
bool isSaverOption(const char* argument, const char* name) {
    if (argument[0] != '-') return false;
    const char* rest = argument[1] == '-' ? argument + 2 : argument + 1;
    return std::strcmp(rest, name) == 0;
}

// A window id as xscreensaver writes it (0x600008) or in decimal; 0 when it is not one.
unsigned long parseWindowId(const std::string& text) {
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

}  // namespace

LaunchOptions readLaunchOptions(int* argc, char** argv) {
    LaunchOptions options;
    bool help = false;
    bool version = false;
    bool hostGiven = false;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* argument = argv[i];
        const bool takesValue =
            isSaverOption(argument, "window-id") || std::strcmp(argument, "--images") == 0;
        if (takesValue && i + 1 >= *argc) {
            options.problem = std::string(argument) + " needs a value";
            continue;
        }
        if (std::strcmp(argument, "--help") == 0) {
            help = true;
        } else if (std::strcmp(argument, "--version") == 0) {
            version = true;
        } else if (isSaverOption(argument, "root")) {
            options.action = LaunchAction::screenSaver;
        } else if (isSaverOption(argument, "window-id")) {
            options.action = LaunchAction::screenSaver;
            const char* id = argv[++i];
            options.hostWindow = parseWindowId(id);
            if (options.hostWindow == 0) options.problem = std::string("not a window id: ") + id;
            hostGiven = true;
        } else if (std::strcmp(argument, "--images") == 0) {
            options.imageFolder = argv[++i];
        } else {
            argv[kept++] = argv[i];
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    // xscreensaver names its window in the environment; an id on the command line comes first.
    const char* saverWindow = std::getenv("XSCREENSAVER_WINDOW");
    if (options.action == LaunchAction::screenSaver && !hostGiven && saverWindow != nullptr) {
        options.hostWindow = parseWindowId(saverWindow);
        if (options.hostWindow == 0) {
            options.problem = std::string("XSCREENSAVER_WINDOW is not a window id: ") + saverWindow;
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
        options.hostWindow = parseWindowId(handle);
        if (options.hostWindow == 0) {
            options.action = LaunchAction::badUsage;
            options.problem = "/p needs the preview window's handle, not '" + handle + "'";
        }
    } else if (letter == 'c') {
        // A handle that is not one leaves the box without an owner.
        if (joined) options.hostWindow = parseWindowId(handle);
    } else {
        options.action = LaunchAction::badUsage;
        options.problem = "unknown option " + argument + " (/s, /p HWND or /c)";
    }
    return options;
}

const char* usageText() {
    return "Usage: geocentric [OPTION]... [X OPTION]...\n"
           "The heavens turn about a motionless Earth, in a window of its own or as a screen "
           "saver.\n"
           "\n"
           "  --root            be a screen saver: draw in the window XSCREENSAVER_WINDOW names,\n"
           "                    or on the root window without it\n"
           "  --window-id ID    be a screen saver in the window ID (0x600008, or decimal)\n"
           "  --images FOLDER   show the images in FOLDER\n"
           "  --help            print this and exit\n"
           "  --version         print the version and exit\n"
           "\n"
           "In the window, a and s speed up and slow down the xy tumbling, d and f the z\n"
           "tumbling, and the up and down arrows zoom in and out. It shows the images in the\n"
           "folder it starts in, or else its own; a screen saver shows its own.\n"
           "Other options, such as -display and -geometry, go to GLUT.\n";
}
