#ifndef GEOCENTRIC_REFERENCE_LOADER_H
#define GEOCENTRIC_REFERENCE_LOADER_H

#include <GL/gl.h>

// The loader with no memory: every load reads the file four times and builds the full mipmap
// chain into each of the texture names 1 to 4, leaving name 4 bound. A read that fails leaves its
// name as it was. So all four names hold the image loaded last, and the earth binds name 1, the
// name made at set-up. What it draws is what the caching loader must draw; what it costs is what
// the caching saves.
GLuint loadTextureEveryTime(const char* path);

// Empties the names 1 to 4, as in a fresh start.
void releaseEveryTimeTextures();

#endif
