// The scene renderer: set-up, texture loading, the frame and the animation step.

#ifndef GEOCENTRIC_RENDERER_H
#define GEOCENTRIC_RENDERER_H

#include <GL/gl.h>

// One-time GL state and light 0; needs a current GL context.
void initScene();

// Loads one image file and leaves bound the texture that holds the image loaded last, which is
// this file's own when it could be read and otherwise the one loaded before it. Returns that
// texture, or 0 when no image has been loaded yet.
using TextureLoader = GLuint (*)(const char* path);

// Each image file has a texture of its own, with its full mipmap chain. A file is read and its
// texture rebuilt only when the file may have changed since its last complete read; otherwise
// loading costs a stat and a bind. A file that cannot be read is tried four times, so its message
// comes four times a load, and its texture is left as it was.
GLuint loadTexture(const char* path);

// Deletes the textures loadTexture made and forgets what it read, so that every file is read
// again on its next load, as in a fresh start.
void releaseTextures();

// Draws the whole scene into the back buffer (earth, halo, backdrop, star box), leaving the angles
// alone. drawFrame loads the images with loadTexture.
void drawFrame();
void drawFrameWith(TextureLoader load);

// Adds one frame's worth of rotation to the angles, each kept within one turn (-360..360).
void advanceAnimation();

// The GLUT display callback: draws a frame, advances the angles, swaps and asks for the next one.
void displayFrame();

#endif
