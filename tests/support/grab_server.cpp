// grab-server: holds the X server, as a window manager placing a window by hand does, so that no
// other client's request is served. Prints "grabbed" once it holds it, and lets go (by ending)
// when standard input ends.

#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "grab-server: cannot open the display\n");
        return 1;
    }
    XGrabServer(display);
    XSync(display, False);
    std::printf("grabbed\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    XCloseDisplay(display);
    return 0;
}
