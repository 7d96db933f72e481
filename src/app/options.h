// The program's own options, taken from the command line before GLUT sees the rest.

#ifndef GEOCENTRIC_OPTIONS_H
#define GEOCENTRIC_OPTIONS_H

#include <string>

// What the command line asks for.
enum class LaunchAction {
    window,       // the scene's own window, as always
    screenSaver,  // the scene inside a window another program owns (xscreensaver's, or the root)
    help,         // print the usage and exit
    version,      // print the version and exit
    badUsage,     // print what is wrong, and exit with status 2
};

struct LaunchOptions {
    LaunchAction action = LaunchAction::window;
    // The screen saver's window: --window-id's, or else the one the environment's
    // XSCREENSAVER_WINDOW names, or else 0 for the root window.
    unsigned long hostWindow = 0;
    // --images' folder; empty for the default one.
    std::string imageFolder;
    // For badUsage: what is wrong, for a line of its own.
    std::string problem;
};

// Reads and removes the program's own options from argv, leaving the rest, such as X's -display
// and -geometry, for glutInit, in their order. --help and --version win over everything else;
// -root and -window-id may also be written with two dashes.
LaunchOptions readLaunchOptions(int* argc, char** argv);

// The usage --help prints.
const char* usageText();

#endif
