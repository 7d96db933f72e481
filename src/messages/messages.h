// Lines on standard output and standard error that never hold up the animation.

#ifndef GEOCENTRIC_MESSAGES_H
#define GEOCENTRIC_MESSAGES_H

#include <string>
#include <vector>

#include "messages/standard_streams.h"

#if defined(__GNUC__)
#define GEOCENTRIC_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define GEOCENTRIC_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// Writes one line, formatted as printf does; the format ends with the newline. The line goes out
// whole or not at all, and never waits: when the stream cannot take it (a pipe's or a socket's
// reader has fallen behind, a disk is full), it is dropped and counted, and the next line that
// gets through on that stream comes after one line saying how many were dropped and why. A
// terminal with no room keeps its lines, up to a bound, and gets them on later frames; a file
// gets every line it can take.
void writeLine(StandardStream stream, const char* format, ...) GEOCENTRIC_PRINTF_FORMAT(2, 3);

// Writes what the streams now take of the lines kept for them; called once a frame.
void writePendingLines();

// At exit: the rest of a line a stream took only in part, and then the count of the lines dropped
// since the last that got through, each waiting a short while at most for room.
void finishLines();

// finishLines, from another thread than the frame thread's, all within the time given: for an
// end that cannot wait for the frame thread, which may be held up inside a frame. Returns false,
// having written nothing, when the frame thread kept the lines to itself all that time.
bool finishLinesWithin(int milliseconds);

// A line kept by a thread other than the frame thread, for the frame thread to write.
struct KeptLine {
    StandardStream stream;
    std::string text;
};

// From now on, the lines this thread writes go into LINES, in order, instead of the streams; a
// null LINES ends that. For work off the frame thread, whose lines the frame thread writes later,
// in the order the work finishes.
void keepLinesIn(std::vector<KeptLine>* lines);

// Writes the kept lines, as writeLine would have.
void writeKeptLines(const std::vector<KeptLine>& lines);

// While muted, writeLine drops its lines without a word or a count: for lines already told that
// would only say the same again.
void muteLines(bool muted);

#endif
