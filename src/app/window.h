// The scene's window: GLUT, the window itself, the projection and the callbacks.

#ifndef GEOCENTRIC_WINDOW_H
#define GEOCENTRIC_WINDOW_H

#include "app/options.h"

// Initialises GLUT with the command line, opens the scene's window, prepares the renderer and the
// projection and registers the callbacks; everything short of entering the event loop.
void createSceneWindow(int* argc, char** argv);

// The same for a screen saver: the scene's window goes inside the host window, or over the whole
// screen for host 0 (desktop/host_window.h), and fills it, with a projection that follows its
// shape. No keys of the scene's: on X the saver's daemon holds them, and on Windows any key ends
// the saver.
void createScreenSaverWindow(int* argc, char** argv, unsigned long host);

// What the options ask of the scene once its window is made: the live Earth and the frame delay.
void applySceneOptions(const LaunchOptions& options);

#endif
