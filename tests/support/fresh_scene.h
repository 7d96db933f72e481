#ifndef GEOCENTRIC_FRESH_SCENE_H
#define GEOCENTRIC_FRESH_SCENE_H

#include <GL/gl.h>

// Puts the scene back as a new process finds it after set-up: no texture holds an image (neither
// the program's loader's nor the reference loader's), the state is initial, and set-up has run
// under the identity matrix, so light 0 sits where it should.
void startSceneAfresh();

// The program's loader, waiting for the loads it starts: each frame shows what the files hold as
// it is drawn, as the loader that reads every file every frame does.
GLuint loadTextureOnceLoaded(const char* path);

// Waits until every write to the three image files so far lies in an earlier tick of the file
// clock, so that the next read of each counts as complete and the one after need not happen.
// False if that has not happened within ten seconds (a stamp ahead of the clock).
[[nodiscard]] bool letTheFileClockPass();

#endif
