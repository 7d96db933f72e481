// The scene as a screen saver, inside a window another program owns or over the whole screen.

#ifndef GEOCENTRIC_SCREEN_SAVER_H
#define GEOCENTRIC_SCREEN_SAVER_H

#include "app/options.h"

// Draws the scene in the host window until SIGTERM or SIGINT comes or the host goes away (on
// Windows' whole screen: until a key, a button or a move of the pointer), and then ends the
// program with status 0. No instructions: nobody at the keyboard reads them.
[[noreturn]] void runScreenSaver(int* argc, char** argv, const LaunchOptions& options);

#endif
