// What is done to the window GLUT makes between its making and its first map, on X.
//
// freeglut maps the window inside glutCreateWindow, and waits there until it is mapped, with no
// hook in between. Its one call between making the window and showing it is XMapWindow, so the
// program's own XMapWindow (map_window_linux.cpp), which freeglut's call finds before Xlib's,
// does these first and then maps it.

#ifndef GEOCENTRIC_BEFORE_MAP_LINUX_H
#define GEOCENTRIC_BEFORE_MAP_LINUX_H

#include <X11/Xlib.h>

// Each acts on the next window mapped after it was asked for, once.
void labelIfAsked(Display* display, Window window);
void placeInHostIfAsked(Display* display, Window window);

#endif
