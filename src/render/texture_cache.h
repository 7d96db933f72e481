// The cache of image textures behind loadTexture.

#ifndef GEOCENTRIC_TEXTURE_CACHE_H
#define GEOCENTRIC_TEXTURE_CACHE_H

#include <GL/gl.h>

// A file that cannot be read is read this many times in one load, each read saying why it failed.
inline constexpr int READS_PER_FAILED_LOAD = 4;

// Brings the file's texture up to date and returns the texture to show for the file: its own
// when the file's image is in it, otherwise the one loaded last (0 when none has been yet).
// Each file has a texture of its own, with its full mipmap chain. A file is read and its texture
// rebuilt only when the file may have changed since its last complete read; otherwise this costs
// a stat. A file whose texture GL could not build is read again two seconds later, or as soon as
// it changes; until then it is shown as a file that cannot be read, without a message.
GLuint textureToShow(const char* path);

// Deletes the textures made here and forgets what was read, so that every file is read again on
// its next load, as in a fresh start.
void releaseImageTextures();

#endif
