// The GLUT key callbacks.

#ifndef GEOCENTRIC_KEYS_H
#define GEOCENTRIC_KEYS_H

// GLUT keyboard callback: a/s change the xy tumbling speed, d/f the z speed.
void handleKey(unsigned char key, int x, int y);

// GLUT special-key callback: the up and down arrows move the scene nearer and farther.
void handleSpecialKey(int key, int x, int y);

#endif
