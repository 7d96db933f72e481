// The program's XMapWindow, which freeglut's call binds to: the window is labelled and placed
// before it is first mapped.

#include <X11/Xlib.h>
#include <dlfcn.h>

#include "desktop/before_map_linux.h"

// The program exports this (see src/CMakeLists.txt), so that freeglut's call binds to it.
extern "C" int XMapWindow(Display* display,
                          Window window) {  // NOLINT(readability-identifier-naming)
    using Map = int (*)(Display*, Window);
    static const auto xlibMapWindow = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "XMapWindow"));
    labelIfAsked(display, window);
    placeInHostIfAsked(display, window);
    return xlibMapWindow(display, window);
}
