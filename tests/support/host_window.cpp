// host-window WIDTH HEIGHT [input-only]: a plain black window of that size at the screen's origin,
// out of any window manager's hands, as a screen saver's daemon makes for its module; input-only,
// one that can hold no picture. Prints its id in hex once it is mapped. Each line "unmap" or "map"
// on standard input unmaps or maps it again, answered by "unmapped" or "mapped" once done; it is
// destroyed (by ending) when standard input ends.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool inputOnly = argc == 4 && std::strcmp(argv[3], "input-only") == 0;
    if (argc != 3 && !inputOnly) {
        std::fprintf(stderr, "usage: host-window WIDTH HEIGHT [input-only]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "host-window: cannot open the display\n");
        return 1;
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window window = XCreateWindow(
        display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(std::atoi(argv[1])),
        static_cast<unsigned>(std::atoi(argv[2])), 0, inputOnly ? 0 : CopyFromParent,
        inputOnly ? InputOnly : InputOutput, CopyFromParent,
        CWOverrideRedirect | (inputOnly ? 0 : CWBackPixel), &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        const bool unmap = std::strcmp(line, "unmap\n") == 0;
        if (unmap) {
            XUnmapWindow(display, window);
        } else if (std::strcmp(line, "map\n") == 0) {
            XMapWindow(display, window);
        } else {
            continue;
        }
        XSync(display, False);
        std::printf(unmap ? "unmapped\n" : "mapped\n");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
