// The GLUT key callbacks.

#ifndef GEOCENTRIC_KEYS_H
#define GEOCENTRIC_KEYS_H

// GLUT keyboard callback: the letters of KEY_CONTROLS change the speeds.
void handleKey(unsigned char key, int x, int y);

// GLUT special-key callback: the arrows of KEY_CONTROLS move the scene.
void handleSpecialKey(int key, int x, int y);

#endif
