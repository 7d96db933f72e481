// The standard streams on Windows: the console of the terminal that started the program, stdio,
// and a writer thread for each one that is a pipe.

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "messages/standard_streams.h"

namespace {

// A pipe whose reader stops reading makes every write to it wait, and Wine's pipes (Unix ones)
// refuse PIPE_NOWAIT. So each piped standard stream has a thread of its own that waits for the
// reader in the frame's stead: a write hands it whole lines, up to a bound of 1 MiB, the same as
// a terminal's kept lines; past it the stream has no room, and the lines are dropped and counted.
constexpr std::size_t QUEUE_BOUND_BYTES = std::size_t{1} << 20U;
// At exit the thread gets this long to hand the reader what it holds.
constexpr DWORD EXIT_DRAIN_MILLISECONDS = 500;
// Each WriteFile takes whole lines, at most this much where they fit: a pipe's PIPE_BUF, within
// which a write is never split, so that standard output and error on one pipe (2>&1) never cut
// into each other's lines.
constexpr std::size_t WRITE_CHUNK_BYTES = 4096;

struct PipeWriter {
    HANDLE pipe = nullptr;  // null: the stream is not a pipe, and stdio writes it
    CRITICAL_SECTION lock{};
    CONDITION_VARIABLE changed{};  // bytes queued, or bytes written
    std::string queued;            // whole lines, with CR LF line ends, not yet written
    bool broken = false;           // the reader is gone: nothing more can be written
};
PipeWriter pipeWriters[2];

PipeWriter& writerOf(StandardStream stream) {
    return pipeWriters[stream == StandardStream::output ? 0 : 1];
}

// How much of the queue the next write takes: its whole lines up to the chunk's size, or else
// its first line, however long.
std::size_t nextChunk(const std::string& queued) {
    const std::size_t within =
        queued.size() < WRITE_CHUNK_BYTES ? queued.size() : WRITE_CHUNK_BYTES;
    const std::size_t lastEnd = queued.rfind('\n', within - 1);
    if (lastEnd != std::string::npos) return lastEnd + 1;
    const std::size_t firstEnd = queued.find('\n');
    return firstEnd == std::string::npos ? queued.size() : firstEnd + 1;
}

DWORD WINAPI writeQueued(void* context) {
    PipeWriter& writer = *static_cast<PipeWriter*>(context);
    EnterCriticalSection(&writer.lock);
    for (;;) {
        while (writer.queued.empty())
            SleepConditionVariableCS(&writer.changed, &writer.lock, INFINITE);
        const std::string chunk = writer.queued.substr(0, nextChunk(writer.queued));
        LeaveCriticalSection(&writer.lock);
        DWORD written = 0;
        const BOOL wrote = WriteFile(writer.pipe, chunk.data(), static_cast<DWORD>(chunk.size()),
                                     &written, nullptr);
        EnterCriticalSection(&writer.lock);
        writer.queued.erase(0, written);
        if (wrote == 0) {
            writer.broken = true;
            writer.queued.clear();
        }
        WakeAllConditionVariable(&writer.changed);
        if (writer.broken) break;
    }
    LeaveCriticalSection(&writer.lock);
    return 0;
}

// Text as stdio's text mode writes it: LF becomes CR LF.
std::string withCrLf(const char* bytes, std::size_t count) {
    std::string text;
    text.reserve(count + count / 16);
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') text += '\r';
        text += bytes[i];
    }
    return text;
}

void startPipeWriter(StandardStream stream, DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) != FILE_TYPE_PIPE) {
        return;
    }
    PipeWriter& writer = writerOf(stream);
    InitializeCriticalSection(&writer.lock);
    InitializeConditionVariable(&writer.changed);
    writer.pipe = handle;
    const HANDLE thread = CreateThread(nullptr, 0, writeQueued, &writer, 0, nullptr);
    if (thread == nullptr) {
        writer.pipe = nullptr;  // stdio, then, which waits
        return;
    }
    CloseHandle(thread);
}

UINT consoleCodePage = 0;

void restoreConsoleCodePage() {
    SetConsoleOutputCP(consoleCodePage);
}

// Runs after the last lines are handed over (finishLines, registered later, runs first).
void drainPipesAtExit() {
    const ULONGLONG deadline = GetTickCount64() + EXIT_DRAIN_MILLISECONDS;
    for (PipeWriter& writer : pipeWriters) {
        if (writer.pipe == nullptr) continue;
        EnterCriticalSection(&writer.lock);
        while (!writer.queued.empty() && !writer.broken) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) break;
            SleepConditionVariableCS(&writer.changed, &writer.lock,
                                     static_cast<DWORD>(deadline - now));
        }
        LeaveCriticalSection(&writer.lock);
    }
}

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
    startPipeWriter(StandardStream::output, STD_OUTPUT_HANDLE);
    startPipeWriter(StandardStream::error, STD_ERROR_HANDLE);
    std::atexit(drainPipesAtExit);
    const bool outputRedirected = redirected(STD_OUTPUT_HANDLE);
    const bool errorRedirected = redirected(STD_ERROR_HANDLE);
    if (outputRedirected && errorRedirected) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    if (!outputRedirected) std::freopen("CONOUT$", "w", stdout);
    if (!errorRedirected) std::freopen("CONOUT$", "w", stderr);
    // Every line is UTF-8, the program's and GLUT's alike (nameProgramInUtf8), so the console
    // shows it in UTF-8 while the program runs, and gets its own code page back after.
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8) != 0)
        std::atexit(restoreConsoleCodePage);
}

// A pipe's lines go to its writer whole, or not at all when it holds its bound. Anything else
// goes through stdio in text mode, so that lines end with CR LF; flushed at once, since Windows' C
// runtime has no line buffering.
StreamWrite writeWithoutWaiting(StandardStream stream, const char* bytes, std::size_t count) {
    PipeWriter& writer = writerOf(stream);
    if (writer.pipe != nullptr) {
        std::string text = withCrLf(bytes, count);
        EnterCriticalSection(&writer.lock);
        StreamWrite result{0, writer.broken ? EPIPE : 0};
        if (!writer.broken && writer.queued.size() + text.size() <= QUEUE_BOUND_BYTES) {
            writer.queued += text;
            WakeAllConditionVariable(&writer.changed);
            result.taken = count;
        }
        LeaveCriticalSection(&writer.lock);
        return result;
    }
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    const std::size_t written = std::fwrite(bytes, 1, count, file);
    std::fflush(file);
    return {written, written == count ? 0 : EIO};
}

// A pipe's writer keeps lines itself; stdio waits for room.
bool keepsLinesUntilRoom(StandardStream /*stream*/) {
    return false;
}

// For a pipe: until its writer has written something, or the time is up.
bool waitForRoom(StandardStream stream, std::size_t /*count*/, int milliseconds) {
    PipeWriter& writer = writerOf(stream);
    if (writer.pipe == nullptr) return true;
    EnterCriticalSection(&writer.lock);
    const bool changed = SleepConditionVariableCS(&writer.changed, &writer.lock,
                                                  static_cast<DWORD>(milliseconds)) != 0;
    LeaveCriticalSection(&writer.lock);
    return changed;
}
