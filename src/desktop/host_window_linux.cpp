// The screen saver's window on X: a child of the host window that fills it.
//
// The host is watched on a connection of the program's own, so that its events never reach
// freeglut, which knows nothing of the window. When the host is destroyed, the scene's window
// goes with it, and the next frame's requests on it fail.

#include <X11/Xlib.h>

#include <cstdlib>

#include "desktop/before_map_linux.h"
#include "desktop/host_window.h"
#include "messages/messages.h"

namespace {

struct Hosting {
    bool asked = false;
    Window host = 0;  // 0 until placed: the root window once looked up
    Display* glutDisplay = nullptr;
    Window scene = 0;
    Display* watcher = nullptr;
    bool hostGone = false;
    int width = 0;
    int height = 0;
};
Hosting hosting;

XErrorHandler xlibErrorHandler = nullptr;

// No request on the scene's window fails while it is there: it is the program's alone, made,
// placed, sized, mapped and drawn in. An error about it, or about the host, means the host has gone
// and taken the window with it, and the saver's work is done. It ends here, at once, since the GL
// driver may not survive going on with a drawable that is gone; with the lines written, but not
// through exit(), whose handlers would wait for the display that Xlib holds while this runs.
int handleXError(Display* display, XErrorEvent* error) {
    if (display == hosting.watcher) {
        hosting.hostGone = true;
        return 0;
    }
    if (error->resourceid == hosting.scene || error->resourceid == hosting.host) {
        finishLines();
        std::_Exit(0);
    }
    return xlibErrorHandler(display, error);
}

}  // namespace

void placeNextMappedWindowInHost(unsigned long host) {
    hosting.asked = true;
    hosting.host = host;
}

void placeInHostIfAsked(Display* display, Window window) {
    if (!hosting.asked) return;
    hosting.asked = false;
    hosting.watcher = XOpenDisplay(DisplayString(display));
    if (hosting.watcher == nullptr) {
        writeLine(StandardStream::error, "geocentric: cannot open display %s a second time\n",
                  DisplayString(display));
        std::exit(1);
    }
    if (hosting.host == 0) hosting.host = DefaultRootWindow(hosting.watcher);
    xlibErrorHandler = XSetErrorHandler(handleXError);

    XWindowAttributes attributes;
    XSelectInput(hosting.watcher, hosting.host, StructureNotifyMask);
    if (XGetWindowAttributes(hosting.watcher, hosting.host, &attributes) == 0 || hosting.hostGone) {
        writeLine(StandardStream::error, "geocentric: there is no window 0x%lx to draw in\n",
                  hosting.host);
        std::exit(1);
    }
    hosting.glutDisplay = display;
    hosting.scene = window;
    hosting.width = attributes.width;
    hosting.height = attributes.height;

    // Out of the window manager's hands, had it been the root's child, and filling the host.
    XSetWindowAttributes unmanaged;
    unmanaged.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &unmanaged);
    XReparentWindow(display, window, hosting.host, 0, 0);
    XResizeWindow(display, window, static_cast<unsigned>(hosting.width),
                  static_cast<unsigned>(hosting.height));
}

bool followHostWindow() {
    if (hosting.watcher == nullptr) return true;
    int width = hosting.width;
    int height = hosting.height;
    while (XPending(hosting.watcher) > 0) {
        XEvent event;
        XNextEvent(hosting.watcher, &event);
        if (event.type == DestroyNotify) hosting.hostGone = true;
        if (event.type == ConfigureNotify) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
        }
    }
    if (hosting.hostGone) return false;
    if (width != hosting.width || height != hosting.height) {
        hosting.width = width;
        hosting.height = height;
        XResizeWindow(hosting.glutDisplay, hosting.scene, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    }
    return true;
}

HostFrameCopier finishWindowInHost() {
    return nullptr;  // placed before it is mapped, by the mapping itself
}
