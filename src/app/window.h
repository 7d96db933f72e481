// The scene's window: GLUT, the window itself, the projection and the callbacks.

#ifndef GEOCENTRIC_WINDOW_H
#define GEOCENTRIC_WINDOW_H

// Initialises GLUT with the command line, opens the scene's window, prepares the renderer and the
// projection and registers the callbacks; everything short of entering the event loop.
void createSceneWindow(int* argc, char** argv);

#endif
