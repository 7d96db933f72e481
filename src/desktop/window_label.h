// What the desktop is told of the scene's window, behind the seam between the systems.

#ifndef GEOCENTRIC_WINDOW_LABEL_H
#define GEOCENTRIC_WINDOW_LABEL_H

// Labels the next window GLUT maps for taskbars and docks, before it is mapped, so that a window
// manager finds the labels at the map request; call it just before glutCreateWindow, which maps
// the window. On Linux: its class (the instance "geocentric" and the class the menu entry names
// in StartupWMClass), its icon at 16, 32, 48 and 256 pixels, and the menu entry's name for the
// shells that find the entry by name. On Windows freeglut gives the window the program's icon
// resource, and this does nothing.
void labelSceneWindowWhenMapped();

#endif
