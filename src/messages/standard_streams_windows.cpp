// The standard streams on Windows: the console of the terminal that started the program, and
// stdio.

#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "messages/standard_streams.h"

namespace {

// A standard handle that already goes to a file or a pipe (`> out.txt`, `2> err.txt`, a pipe of
// the caller's) is kept as it is.
bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

// A window program has no console of its own, so none opens beside the window when Explorer or
// the Start menu starts it. Started from a terminal, it writes its lines to that terminal's
// console, where they would otherwise be lost. A closed pipe raises no signal on Windows, and no
// window-system connection can take the number of a closed standard stream.
void prepareStandardStreams() {
    const bool outputRedirected = redirected(STD_OUTPUT_HANDLE);
    const bool errorRedirected = redirected(STD_ERROR_HANDLE);
    if (outputRedirected && errorRedirected) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    if (!outputRedirected) std::freopen("CONOUT$", "w", stdout);
    if (!errorRedirected) std::freopen("CONOUT$", "w", stderr);
}

// Through stdio in text mode, so that lines end with CR LF; flushed at once, since Windows' C
// runtime has no line buffering.
StreamWrite writeWithoutWaiting(StandardStream stream, const char* bytes, std::size_t count) {
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    const std::size_t written = std::fwrite(bytes, 1, count, file);
    std::fflush(file);
    return {written, written == count ? 0 : EIO};
}

// stdio waits for room itself.
bool keepsLinesUntilRoom(StandardStream /*stream*/) {
    return false;
}

bool waitForRoom(StandardStream /*stream*/, int /*milliseconds*/) {
    return true;
}
