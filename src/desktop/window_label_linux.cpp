// The window's class and icon as X window managers read them (ICCCM's WM_CLASS, EWMH's
// _NET_WM_ICON), and its menu entry's name as KWin reads it (_KDE_NET_WM_DESKTOP_FILE: KWin does
// not go from the class to the entry) and as GNOME Shell reads it after the class
// (_GTK_APPLICATION_ID), set on the window GLUT makes before it is first mapped
// (before_map_linux.h).
// Labelling it after the map instead would need a second map, which would show the window, take
// it away and show it again, and a dock that files a window when it first appears would still
// have it unlabelled.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>

#include "desktop/before_map_linux.h"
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

    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    static const unsigned char entry[] = GEOCENTRIC_DESKTOP_ENTRY;
    for (const char* name : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"}) {
        XChangeProperty(display, window, XInternAtom(display, name, False), utf8, 8,
                        PropModeReplace, entry, static_cast<int>(sizeof entry - 1));
    }
}

}  // namespace

void labelSceneWindowWhenMapped() {
    labelNextMappedWindow = true;
}

void labelIfAsked(Display* display, Window window) {
    if (!labelNextMappedWindow) return;
    labelNextMappedWindow = false;
    labelWindow(display, window);
}
