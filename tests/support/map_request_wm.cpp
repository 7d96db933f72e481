// map-request-wm: a window manager of one rule, for the tests. It takes the map requests of
// top-level windows and, before granting each, prints what the window says of itself at that
// moment, as docks and window rules that read a window as it appears see it:
//   map-request WINDOW class="INSTANCE","CLASS" icon=16x16,32x32,... entry=NAME app-id=NAME
// with WINDOW in decimal, as xdotool gives it, entry the menu entry's name as KWin reads it
// (_KDE_NET_WM_DESKTOP_FILE) and app-id as GNOME Shell reads it (_GTK_APPLICATION_ID); each is
// "none" when its property is missing. Prints "ready" once it holds the root window's redirection,
// and exits 1 if another window manager holds it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

namespace {

bool redirectRefused = false;

int noteRefusal(Display* /*display*/, XErrorEvent* error) {
    if (error->error_code == BadAccess) redirectRefused = true;
    return 0;
}

std::string classOf(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return "none";
    std::string said = std::string("\"") + hint.res_name + "\",\"" + hint.res_class + "\"";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return said;
}

// _NET_WM_ICON: for each size its width, its height, then width x height pixels.
std::string iconSizesOf(Display* display, Window window) {
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr || format != 32) {
        if (data != nullptr) XFree(data);
        return "none";
    }
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::string sizes;
    for (unsigned long at = 0; at + 2 <= count; at += 2 + values[at] * values[at + 1]) {
        if (!sizes.empty()) sizes += ',';
        sizes += std::to_string(values[at]) + "x" + std::to_string(values[at + 1]);
    }
    XFree(data);
    return sizes.empty() ? "none" : sizes;
}

// A UTF8_STRING property, as the string it holds.
std::string textOf(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) != Success ||
        data == nullptr || format != 8 || count == 0) {
        if (data != nullptr) XFree(data);
        return "none";
    }
    std::string text(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return text;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "map-request-wm: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(noteRefusal);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    if (redirectRefused) {
        std::fprintf(stderr, "map-request-wm: another window manager is running\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            const Window window = event.xmaprequest.window;
            std::printf("map-request %lu class=%s icon=%s entry=%s app-id=%s\n", window,
                        classOf(display, window).c_str(), iconSizesOf(display, window).c_str(),
                        textOf(display, window, "_KDE_NET_WM_DESKTOP_FILE").c_str(),
                        textOf(display, window, "_GTK_APPLICATION_ID").c_str());
            std::fflush(stdout);
            XMapWindow(display, window);
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& request = event.xconfigurerequest;
            XWindowChanges changes{
                request.x,     request.y,     request.width, request.height, request.border_width,
                request.above, request.detail};
            XConfigureWindow(display, request.window, static_cast<unsigned int>(request.value_mask),
                             &changes);
        }
    }
}
