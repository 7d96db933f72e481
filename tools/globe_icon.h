// The globe as the icons show it: the inscribed disc of the earth image, the file's first row at
// the bottom as the program shows it, lit from the upper left, on a transparent background.

#ifndef GEOCENTRIC_GLOBE_ICON_H
#define GEOCENTRIC_GLOBE_ICON_H

#include <vector>

// An RGB image in memory, rows in file order.
struct Image {
    const unsigned char* pixels;
    int width;
    int height;
};

// The sizes the program's own icon comes in, for the window and the taskbar on Linux and for
// Explorer and the taskbar on Windows.
inline constexpr int PROGRAM_ICON_SIZES[] = {16, 32, 48, 256};

// The globe drawn size × size, as RGBA rows from the top, not premultiplied.
std::vector<unsigned char> drawGlobe(const Image& image, int size);

#endif
