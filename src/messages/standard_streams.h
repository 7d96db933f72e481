// The standard streams, behind a seam between the systems of their own:
// standard_streams_linux.cpp serves Linux, standard_streams_windows.cpp Windows.

#ifndef GEOCENTRIC_STANDARD_STREAMS_H
#define GEOCENTRIC_STANDARD_STREAMS_H

#include <cstddef>

// Makes the standard streams safe, before GLUT or Xlib open anything: a closed descriptor 0, 1 or
// 2 is opened on the null device, so that no window-system connection takes its number and
// receives the program's lines; a reader that closed its pipe no longer ends the process; and
// output to a pipe or a socket is set up not to wait for its reader.
void prepareStandardStreams();

enum class StandardStream { output, error };

// Writes the bytes to the stream, returning how many it took: all of them, the first few (a
// socket short of room), or none (a pipe or socket whose reader has fallen behind, a closed
// pipe, a failed write). Before prepareStandardStreams, and always on Windows, it writes through
// stdio (where tests capture it) and waits as stdio does. After it, on Linux, a pipe or a socket
// never makes it wait; a terminal or a file takes everything, waiting if it must.
std::size_t writeWithoutWaiting(StandardStream stream, const char* bytes, std::size_t count);

#endif
