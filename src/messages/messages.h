// Lines on standard output and standard error that never hold up the animation.

#ifndef GEOCENTRIC_MESSAGES_H
#define GEOCENTRIC_MESSAGES_H

#include "messages/standard_streams.h"

#if defined(__GNUC__)
#define GEOCENTRIC_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define GEOCENTRIC_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// Writes one line, formatted as printf does; the format ends with the newline. The line goes out
// whole or not at all: when the stream's reader has fallen behind, it is dropped and counted, and
// the next line that gets through on that stream comes after one line saying how many were
// dropped. A terminal and a file wait for nothing and drop nothing (see writeWithoutWaiting).
void writeLine(StandardStream stream, const char* format, ...) GEOCENTRIC_PRINTF_FORMAT(2, 3);

#endif
