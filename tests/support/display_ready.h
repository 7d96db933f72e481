#ifndef GEOCENTRIC_DISPLAY_READY_H
#define GEOCENTRIC_DISPLAY_READY_H

// Waits up to ten seconds until the X display named by DISPLAY takes a connection. A virtual
// server on a machine short of cores can refuse one for a moment while it serves others, and
// GLUT ends the process at the first refusal. False if it never did.
bool waitForTheDisplay();

#endif
