// The window a screen saver draws in, which another program owns, or the whole screen, behind the
// seam between the systems.

#ifndef GEOCENTRIC_HOST_WINDOW_H
#define GEOCENTRIC_HOST_WINDOW_H

// Puts the next window GLUT shows inside the host window, filling it from its origin, so that the
// program never shows a window of its own; call it just before glutCreateWindow. Host 0 is the
// whole screen: on X the root window, where the scene lies below every other window and takes no
// keys or buttons, as a desktop's background does; on Windows a window of its own over the
// primary monitor, above all others and without the pointer, with every other monitor covered
// in black. A host that does not exist or cannot hold the scene's window (on X one for input
// only, or on another screen) ends the program with a message and status 1; on Windows a host
// that is no child window, and so no preview pane, with status 2.
void placeNextMappedWindowInHost(unsigned long host);

// Called once, right after glutCreateWindow, with the window's context current: finishes what
// the system needs of the window. On Windows a window inside another program's shows nowhere
// under Wine, so a preview's own window stays out of sight and each frame is copied into the host
// by the copier this returns, to be called with the frame in the back buffer. Null where the
// window shows its frames itself.
using HostFrameCopier = void (*)();
HostFrameCopier finishWindowInHost();

// What became of the host window since it was last looked at.
enum class HostState {
    shown,   // there to draw in
    hidden,  // unmapped: nothing drawn there shows, so nothing is drawn until it is mapped again
    gone,    // the saver is to end: the host has gone, or over Windows' whole screen the pointer
             // has moved
};

// Called often, and never before the window is placed: gives the scene's window the host's size
// whenever it changes, and tells what became of the host.
HostState followHostWindow();

#endif
