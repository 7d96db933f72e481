// The Windows screen saver's settings: the live Earth and the frame delay, kept for each user
// under HKCU\Software\geocentric, set in the settings dialog that /c opens, and read by /s and /p.

#ifndef GEOCENTRIC_SAVER_SETTINGS_H
#define GEOCENTRIC_SAVER_SETTINGS_H

#if defined(_WIN32)

struct SaverSettings {
    bool sun = false;                 // day and night as now (--sun)
    long frameDelayMicroseconds = 0;  // --delay
};

// The user's settings, or the defaults for those never stored (or stored out of range).
SaverSettings storedSaverSettings();

// The settings dialog, owned by the window `owner` (0: none): "Day and night as now" and the
// frame rate, as stored. OK stores them; Cancel, Escape or closing it leaves them as they were.
// Returns once it is closed.
void editSaverSettings(unsigned long owner);

#endif

#endif
