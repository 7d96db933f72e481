// The window a screen saver draws in, which another program owns, behind the seam between the
// systems.

#ifndef GEOCENTRIC_HOST_WINDOW_H
#define GEOCENTRIC_HOST_WINDOW_H

// Puts the next window GLUT maps inside the host window, filling it from its origin, so that the
// program never shows a window of its own; call it just before glutCreateWindow. Host 0 is the
// root window. A host that does not exist ends the program with a message and status 1.
void placeNextMappedWindowInHost(unsigned long host);

// Called often, and never before the window is placed: gives the scene's window the host's size
// whenever it changes. Returns false once the host window has gone.
bool followHostWindow();

#endif
