#ifndef GEOCENTRIC_RENDERER_H
#define GEOCENTRIC_RENDERER_H

// One-time GL state and light 0; needs a current GL context.
void initScene();

// Reads an image file and uploads it, with all its mipmap levels, into the texture names 1 to 4.
// A file that cannot be read leaves the names as they were.
void loadTexture(const char* path);

// Draws the whole scene into the back buffer (earth, halo, backdrop, star box), leaving the angles
// alone.
void drawFrame();

// Adds one frame's worth of rotation to the angles.
void advanceAnimation();

// The GLUT display callback: draws a frame, advances the angles, swaps and asks for the next one.
void displayFrame();

// Draws the box under the current angles; part of drawFrame.
void drawStarBox();

#endif
