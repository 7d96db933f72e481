// Why the GL tests cannot run here, for their failure message: no DISPLAY, or one that cannot be
// opened. Without it they would fail on GLUT's first call with no hint of what to do.

#include "display_check.h"

#ifdef __linux__
#include <X11/Xlib.h>

#include <cstdlib>
#endif

namespace {
constexpr const char* HOW_TO_GET_ONE =
    "The GL tests draw real frames in a window. Run them on a virtual display of their own: "
    "scripts/with-display.sh " GEOCENTRIC_GL_TEST_COMMAND;
}  // namespace

std::string missingDisplayReason() {
#ifdef __linux__
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return std::string("DISPLAY is not set. ") + HOW_TO_GET_ONE;
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return "cannot open the X display " + std::string(name) + ". " + HOW_TO_GET_ONE;
    }
    XCloseDisplay(display);
#endif
    return {};  // Wine brings its own display
}
