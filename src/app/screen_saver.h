// The scene as an X screen saver, inside a window another program owns.

#ifndef GEOCENTRIC_SCREEN_SAVER_H
#define GEOCENTRIC_SCREEN_SAVER_H

#include "app/options.h"

// Draws the scene in the host window until SIGTERM or SIGINT comes or the host goes away, and
// then ends the program with status 0. No instructions: the saver's daemon holds the keyboard.
[[noreturn]] void runScreenSaver(int* argc, char** argv, const LaunchOptions& options);

#endif
