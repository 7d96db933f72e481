// The scene's window: GLUT, the window itself, the projection and the callbacks.

#ifndef GEOCENTRIC_WINDOW_H
#define GEOCENTRIC_WINDOW_H

// Initialises GLUT with the command line, opens the scene's window, prepares the renderer and the
// projection and registers the callbacks; everything short of entering the event loop.
void createSceneWindow(int* argc, char** argv);

#if !defined(_WIN32)
// The same for an X screen saver: the scene's window goes inside the host window (0: the root
// window) and fills it, with a projection that follows its shape, and no keys.
void createScreenSaverWindow(int* argc, char** argv, unsigned long host);
#endif

#endif
