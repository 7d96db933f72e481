// The window's class and icon as X window managers read them (ICCCM's WM_CLASS, EWMH's
// _NET_WM_ICON), set on the window GLUT makes before it is first mapped.
//
// freeglut maps the window inside glutCreateWindow, and waits there until it is mapped, with no
// hook in between. Its one call between making the window and showing it is XMapWindow, so the
// program's own XMapWindow, which freeglut's call finds before Xlib's, labels the window and then
// maps it. Mapping it a second time instead would show the window, take it away and show it again,
// and a dock that files a window when it first appears would still have it unlabelled.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include "desktop/window_icon.h"
#include "desktop/window_label.h"

namespace {

bool labelNextMappedWindow = false;

void labelWindow(Display* display, Window window) {
    char instance[] = "geocentric";
    char windowClass[] = GEOCENTRIC_WINDOW_CLASS;
    XClassHint hint{instance, windowClass};
    XSetClassHint(display, window, &hint);

    // Format 32 takes the cardinals as longs, whatever the size of a long.
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(WINDOW_ICON),
                    static_cast<int>(WINDOW_ICON_LENGTH));
}

}  // namespace

void labelSceneWindowWhenMapped() {
    labelNextMappedWindow = true;
}

// The program exports this (see src/CMakeLists.txt), so that freeglut's call binds to it.
extern "C" int XMapWindow(Display* display,
                          Window window) {  // NOLINT(readability-identifier-naming)
    using Map = int (*)(Display*, Window);
    static const auto xlibMapWindow = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "XMapWindow"));
    if (labelNextMappedWindow) {
        labelNextMappedWindow = false;
        labelWindow(display, window);
    }
    return xlibMapWindow(display, window);
}
