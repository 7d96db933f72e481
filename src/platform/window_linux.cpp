// The window's class and icon as X window managers read them (ICCCM's WM_CLASS, EWMH's
// _NET_WM_ICON), set on the window GLUT made.

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "window_icon.h"
#include "window_platform.h"

void labelSceneWindow() {
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) return;

    char instance[] = "geocentric";
    char windowClass[] = GEOCENTRIC_WINDOW_CLASS;
    XClassHint hint{instance, windowClass};
    XSetClassHint(display, window, &hint);

    // Format 32 takes the cardinals as longs, whatever the size of a long.
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(WINDOW_ICON),
                    static_cast<int>(WINDOW_ICON_LENGTH));
    XFlush(display);
}
