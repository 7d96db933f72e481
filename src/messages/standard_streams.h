// The standard streams, behind a seam between the systems of their own:
// standard_streams_linux.cpp serves Linux, standard_streams_windows.cpp Windows.

#ifndef GEOCENTRIC_STANDARD_STREAMS_H
#define GEOCENTRIC_STANDARD_STREAMS_H

#include <cstddef>

// Makes the standard streams safe, before GLUT or Xlib open anything: a closed descriptor 0, 1 or
// 2 is opened on the null device, so that no window-system connection takes its number and
// receives the program's lines; a reader that closed its pipe, a terminal that hung up or a file
// at its size limit no longer ends the process; and output to a pipe, a socket or a terminal is
// set up not to wait for its reader.
void prepareStandardStreams();

enum class StandardStream { output, error };

// What a write did: how many bytes the stream took, and why it took no more: 0 when it had no
// room just then (its reader is behind, or stopped), otherwise the errno of the failed write
// (ENOSPC for a full disk, EFBIG at a file-size limit, EPIPE for a pipe with no reader).
struct StreamWrite {
    std::size_t taken;
    int error;
};

// Writes the bytes to the stream. It takes all of them, the first few (a socket short of room,
// but never a TCP connection), or none. Before prepareStandardStreams it writes through stdio
// (where tests capture it) and waits as stdio does. After it, on Linux, a pipe, a socket or a
// terminal never makes it wait, and a file takes a write whole or not at all, so that it never ends
// on a cut line. On Windows a pipe takes whole writes into its writer thread's queue, up to a
// bound, and anything else goes through stdio.
StreamWrite writeWithoutWaiting(StandardStream stream, const char* bytes, std::size_t count);

// Whether lines the stream has no room for are to be kept until it has: a terminal's, whose
// reader may stop for a while (Ctrl-S, a stopped `script`) and must still get every line.
bool keepsLinesUntilRoom(StandardStream stream);

// Waits up to the time given for the stream to have room for COUNT bytes; for the last lines, at
// exit.
bool waitForRoom(StandardStream stream, std::size_t count, int milliseconds);

#endif
