#ifndef GEOCENTRIC_KEEP_DRIVER_LOADED_H
#define GEOCENTRIC_KEEP_DRIVER_LOADED_H

// Keeps the GL driver that the window loaded in memory until the process ends. The driver is
// otherwise unloaded at exit, before LeakSanitizer looks, and its own leaks could then not be
// told from ours.
void keepGraphicsDriverLoaded();

#endif
