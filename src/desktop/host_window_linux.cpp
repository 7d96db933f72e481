// The screen saver's window on X: a child of the host window that fills it.
//
// The host is watched on a connection of the program's own, so that its events never reach
// freeglut, which knows nothing of the window. When the host is destroyed, the scene's window
// goes with it, and the next frame's requests on it fail.

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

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
    bool hidden = false;     // the host is unmapped
    bool onTheRoot = false;  // the desktop's background, kept below every other window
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

namespace {

[[noreturn]] void refuseHost(const char* why) {
    writeLine(StandardStream::error, "geocentric: window 0x%lx cannot hold the scene: %s\n",
              hosting.host, why);
    std::exit(1);
}

// On the root window itself the scene is the desktop's background: the lowest of the root's
// children, under every window there is or comes, and deaf to keys and buttons, which go on to
// the root and whoever listens there (a window manager's menus). Still out of the window manager's
// hands, so that it is never framed, raised or given the focus.
void lieBelowEverything(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        XSetWindowAttributes deaf;
        deaf.event_mask =
            attributes.your_event_mask &
            ~(KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
              PointerMotionMask | ButtonMotionMask | EnterWindowMask | LeaveWindowMask);
        deaf.do_not_propagate_mask = NoEventMask;
        XChangeWindowAttributes(display, window, CWEventMask | CWDontPropagate, &deaf);
    }
    XLowerWindow(display, window);
}

// One scene on a screen's root window at a time: the first holds a selection named for the
// screen, as window managers hold theirs, which the server lets go when it ends however it ends.
// The check and the claim are two requests, so the claim is read back: of two started together,
// the one that lost says so too.
void claimTheRoot(Display* watcher) {
    const int screen = DefaultScreen(watcher);
    const std::string name = "_GEOCENTRIC_ROOT_S" + std::to_string(screen);
    const Atom selection = XInternAtom(watcher, name.c_str(), False);
    Window claim = None;
    if (XGetSelectionOwner(watcher, selection) == None) {
        XSetWindowAttributes none;
        claim = XCreateWindow(watcher, DefaultRootWindow(watcher), -1, -1, 1, 1, 0, CopyFromParent,
                              InputOnly, CopyFromParent, 0, &none);
        XSetSelectionOwner(watcher, selection, claim, CurrentTime);
    }
    if (claim == None || XGetSelectionOwner(watcher, selection) != claim) {
        writeLine(StandardStream::error,
                  "geocentric: another geocentric is drawing on the root window of screen %d\n",
                  screen);
        std::exit(1);
    }
}

}  // namespace

void placeInHostIfAsked(Display* display, Window window) {
    if (!hosting.asked) return;
    hosting.asked = false;
    hosting.watcher = XOpenDisplay(DisplayString(display));
    if (hosting.watcher == nullptr) {
        writeLine(StandardStream::error, "geocentric: cannot open display %s a second time\n",
                  DisplayString(display));
        std::exit(1);
    }
    hosting.onTheRoot = hosting.host == 0;
    if (hosting.onTheRoot) {
        hosting.host = DefaultRootWindow(hosting.watcher);
        claimTheRoot(hosting.watcher);
    }
    xlibErrorHandler = XSetErrorHandler(handleXError);

    XWindowAttributes attributes;
    // On the root, its children's restacking too: a window lowered to the bottom must not go
    // below the background.
    XSelectInput(hosting.watcher, hosting.host,
                 StructureNotifyMask | (hosting.onTheRoot ? SubstructureNotifyMask : 0));
    if (XGetWindowAttributes(hosting.watcher, hosting.host, &attributes) == 0 || hosting.hostGone) {
        writeLine(StandardStream::error, "geocentric: there is no window 0x%lx to draw in\n",
                  hosting.host);
        std::exit(1);
    }
    // X would refuse to make the scene's window a child of these, and the refusal would read as
    // the host gone.
    if (attributes.c_class == InputOnly) refuseHost("it takes input only");
    XWindowAttributes scene;
    if (XGetWindowAttributes(display, window, &scene) != 0 && scene.root != attributes.root) {
        refuseHost("it is on another screen of the display");
    }
    hosting.glutDisplay = display;
    hosting.scene = window;
    hosting.width = attributes.width;
    hosting.height = attributes.height;
    hosting.hidden = attributes.map_state == IsUnmapped;

    // Out of the window manager's hands, had it been the root's child, and filling the host.
    XSetWindowAttributes unmanaged;
    unmanaged.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &unmanaged);
    XReparentWindow(display, window, hosting.host, 0, 0);
    XResizeWindow(display, window, static_cast<unsigned>(hosting.width),
                  static_cast<unsigned>(hosting.height));
    if (hosting.onTheRoot) lieBelowEverything(display, window);
}

HostState followHostWindow() {
    if (hosting.watcher == nullptr) return HostState::shown;
    int width = hosting.width;
    int height = hosting.height;
    bool sceneNotLowest = false;  // the scene is above another of the root's children
    while (XPending(hosting.watcher) > 0) {
        XEvent event;
        XNextEvent(hosting.watcher, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == hosting.host) {
            hosting.hostGone = true;
        }
        if (event.type == UnmapNotify && event.xunmap.window == hosting.host) hosting.hidden = true;
        if (event.type == MapNotify && event.xmap.window == hosting.host) hosting.hidden = false;
        if (event.type == ConfigureNotify && event.xconfigure.window == hosting.host) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
        }
        // The scene raised above another of the root's children, by whoever asked; or another
        // restacked to the bottom, below the background.
        if (event.type == ConfigureNotify && event.xconfigure.window == hosting.scene &&
            event.xconfigure.above != None) {
            sceneNotLowest = true;
        }
        if (event.type == CirculateNotify && event.xcirculate.window == hosting.scene &&
            event.xcirculate.place == PlaceOnTop) {
            sceneNotLowest = true;
        }
        if (event.type == ConfigureNotify && event.xconfigure.window != hosting.host &&
            event.xconfigure.window != hosting.scene && event.xconfigure.above == None) {
            sceneNotLowest = true;
        }
        if (event.type == CirculateNotify && event.xcirculate.window != hosting.scene &&
            event.xcirculate.place == PlaceOnBottom) {
            sceneNotLowest = true;
        }
    }
    if (hosting.hostGone) return HostState::gone;
    if (sceneNotLowest) XLowerWindow(hosting.glutDisplay, hosting.scene);
    if (width != hosting.width || height != hosting.height) {
        hosting.width = width;
        hosting.height = height;
        XResizeWindow(hosting.glutDisplay, hosting.scene, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    }
    return hosting.hidden ? HostState::hidden : HostState::shown;
}

HostFrameCopier finishWindowInHost() {
    return nullptr;  // placed before it is mapped, by the mapping itself
}
