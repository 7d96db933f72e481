// cursor-shown: prints how many pixels of the pointer's image, as the X server shows it now, are
// not fully transparent; 0 when the pointer is hidden.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cursor-shown: cannot open the display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase) == 0) {
        std::fprintf(stderr, "cursor-shown: the server has no XFIXES\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        std::fprintf(stderr, "cursor-shown: no cursor image\n");
        return 1;
    }
    unsigned long shown = 0;
    const unsigned long pixels = static_cast<unsigned long>(image->width) * image->height;
    for (unsigned long i = 0; i < pixels; ++i) {
        if ((image->pixels[i] >> 24U) != 0) ++shown;  // ARGB: the alpha byte
    }
    std::printf("%lu\n", shown);
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
