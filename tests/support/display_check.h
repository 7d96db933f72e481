#ifndef GEOCENTRIC_DISPLAY_CHECK_H
#define GEOCENTRIC_DISPLAY_CHECK_H

#include <string>

// Why the GL tests cannot open their window, with how to give them a display; empty when they
// can. A test with no display fails with this rather than skipping, so that a run over SSH or in
// a container never passes without having drawn anything.
std::string missingDisplayReason();

#endif
