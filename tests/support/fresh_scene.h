#ifndef GEOCENTRIC_FRESH_SCENE_H
#define GEOCENTRIC_FRESH_SCENE_H

// The program's three image files, in the order a frame loads them.
inline const char* const IMAGE_FILES[] = {"earth32.ppm", "urspace.ppm", "stars512r.ppm"};

// Puts the scene back as a new process finds it after set-up: no texture holds an image (neither
// the program's loader's nor the reference loader's), the state is initial, and set-up has run
// under the identity matrix, so light 0 sits where it should.
void startSceneAfresh();

// Waits until every write to the three image files so far lies in an earlier tick of the file
// clock, so that the next read of each counts as complete and the one after need not happen.
void letTheFileClockPass();

#endif
