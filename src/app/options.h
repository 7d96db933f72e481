// The program's own options, taken from the command line before GLUT sees the rest.

#ifndef GEOCENTRIC_OPTIONS_H
#define GEOCENTRIC_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

// What the command line asks for.
enum class LaunchAction {
    window,       // the scene's own window, as always
    screenSaver,  // the scene inside a window another program owns, or over the whole screen
    settings,     // Windows' screen-saver settings: the live Earth and the frame rate
    help,         // print the usage and exit
    version,      // print the version and exit
    badUsage,     // print what is wrong, and exit with status 2
};

struct LaunchOptions {
    LaunchAction action = LaunchAction::window;
    // The screen saver's window: --window-id's, or else the one the environment's
    // XSCREENSAVER_WINDOW names, or else 0 for the whole screen (on X the root window). For
    // settings, the window that owns them (0: none).
    unsigned long hostWindow = 0;
    // --images' folder; empty for the default one.
    std::string imageFolder;
    // --sun: the live Earth, at --sun=TIME's moment (seconds since 1970, UTC) or else the clock's,
    // its time running --time-lapse times as fast when that is above 0.
    bool sun = false;
    std::optional<std::int64_t> sunMoment;
    double timeLapse = 0.0;
    // --delay: the least time from one frame's start to the next; 0 for none.
    long frameDelayMicroseconds = 0;
    // For badUsage: what is wrong, for a line of its own.
    std::string problem;
};

// Reads and removes the program's own options from argv, leaving the rest, such as X's -display
// and -geometry, for glutInit, in their order. --help and --version win over everything else;
// -root and -window-id may also be written with two dashes.
LaunchOptions readLaunchOptions(int* argc, char** argv);

// What Windows asks of a screen saver: /s to show it, /p HWND to draw it in the settings' preview
// window HWND, /c, /c:HWND or nothing for its settings; the letter in either case, after / or -.
// Decimal handles, as Windows writes them; /p:HWND is taken too.
LaunchOptions readScreenSaverArguments(int argc, char** argv);

// The usage --help prints.
const char* usageText();

#endif
