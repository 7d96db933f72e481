// The window's icon, drawn at build time from the default globe by make-icon --window-icon:
// for each size, its width, its height and then its pixels as 0xAARRGGBB, row by row from the
// top, as _NET_WM_ICON takes them.

#ifndef GEOCENTRIC_WINDOW_ICON_H
#define GEOCENTRIC_WINDOW_ICON_H

#include <cstddef>

extern const unsigned long WINDOW_ICON[];
extern const std::size_t WINDOW_ICON_LENGTH;

#endif
