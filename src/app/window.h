#ifndef GEOCENTRIC_WINDOW_H
#define GEOCENTRIC_WINDOW_H

constexpr int WINDOW_SIZE = 800;
constexpr const char* WINDOW_TITLE = "Maybe we -are- the center of the universe,,,";

// Initialises GLUT with the command line, opens the scene's window, prepares the renderer and the
// projection and registers the callbacks; everything short of entering the event loop.
void createSceneWindow(int* argc, char** argv);

#endif
