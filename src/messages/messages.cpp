// Whole lines or none, with a count of the ones a stream could not take, and why.

#include "messages/messages.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a terminal keeps for a reader that stopped: over a minute of four lines a frame at 100
// frames a second. Past it, lines are dropped and counted.
constexpr std::size_t MAX_PENDING_BYTES = std::size_t{1} << 20;

// At exit, how long the last lines may wait for room: the rest of a cut line, then the count of
// the lines dropped after the last one that got through.
constexpr int EXIT_WAIT_MILLISECONDS = 500;

struct StreamRecord {
    std::uint64_t dropped = 0;  // lines dropped since the last one that got through
    int dropCause = 0;          // why the last of them was: 0 for no room, or an errno
    // Bytes taken for the stream and not written yet: the rest of a line it took only in part,
    // and, on a terminal, whole lines it had no room for.
    std::string pending;
};

StreamRecord records[2];
// The frame thread writes every line; the one other thread that may (the screen saver's, ending
// it on a signal while the frame thread is held up) finishes them under this lock.
std::timed_mutex recordsLock;
bool muted = false;
thread_local std::vector<KeptLine>* keptLines = nullptr;

StreamRecord& recordOf(StandardStream stream) {
    return records[stream == StandardStream::output ? 0 : 1];
}

std::string formatted(const char* format, std::va_list arguments) {
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    return text;
}

// The line that stands for the dropped ones, before the next line that gets through; empty when
// none were dropped.
std::string dropNotice(const StreamRecord& record) {
    if (record.dropped == 0) return {};
    const std::string cause =
        record.dropCause == 0 ? "the reader fell behind" : std::strerror(record.dropCause);
    return "geocentric: " + std::to_string(record.dropped) +
           (record.dropped == 1 ? " line" : " lines") + " dropped: " + cause + "\n";
}

// Writes what the stream takes of what is pending. Returns true when nothing is left; otherwise
// sets why the stream took no more.
bool writePending(StandardStream stream, StreamRecord& record, int* cause) {
    if (record.pending.empty()) return true;
    const StreamWrite written =
        writeWithoutWaiting(stream, record.pending.data(), record.pending.size());
    record.pending.erase(0, written.taken);
    *cause = written.error;
    return record.pending.empty();
}

// A line the stream had no room for: a stream that keeps lines until it has room keeps it, after
// the notice of any dropped before it, up to the bound; otherwise, or for a failed write, it is
// dropped and counted.
void keepOrDrop(StandardStream stream, StreamRecord& record, const std::string& line, int cause) {
    if (cause == 0 && keepsLinesUntilRoom(stream)) {
        const std::string bytes = dropNotice(record) + line;
        if (record.pending.size() + bytes.size() <= MAX_PENDING_BYTES) {
            record.pending += bytes;
            record.dropped = 0;
            return;
        }
    }
    ++record.dropped;
    record.dropCause = cause;
}

using Clock = std::chrono::steady_clock;

// Writes what is pending, waiting until the deadline for room while none is left to fail.
void writePendingUntil(StandardStream stream, StreamRecord& record, Clock::time_point deadline) {
    int cause = 0;
    while (!writePending(stream, record, &cause) && cause == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        waitForRoom(stream, record.pending.size(), static_cast<int>(left.count()));
    }
}

// The rest of any cut line, then the count of the lines dropped since the last that got through;
// each step waits for room until its own deadline at most.
void finishRecords(int millisecondsEach, Clock::time_point lastDeadline) {
    const auto each = std::chrono::milliseconds(millisecondsEach);
    for (StandardStream stream : {StandardStream::output, StandardStream::error}) {
        StreamRecord& record = recordOf(stream);
        writePendingUntil(stream, record, std::min(Clock::now() + each, lastDeadline));
        if (!record.pending.empty() || record.dropped == 0) continue;
        record.pending = dropNotice(record);
        record.dropped = 0;
        writePendingUntil(stream, record, std::min(Clock::now() + each, lastDeadline));
    }
}

}  // namespace

void writeLine(StandardStream stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string line = formatted(format, arguments);
    va_end(arguments);
    if (keptLines != nullptr) {
        keptLines->push_back({stream, std::move(line)});
        return;
    }
    const std::lock_guard<std::timed_mutex> held(recordsLock);
    if (muted) return;

    StreamRecord& record = recordOf(stream);
    int cause = 0;
    // What is pending goes first, so that no line is cut or overtaken.
    if (!writePending(stream, record, &cause)) {
        keepOrDrop(stream, record, line, cause);
        return;
    }
    // The notice and the line go in one write, so that they arrive together or not at all.
    const std::string bytes = dropNotice(record) + line;
    const StreamWrite written = writeWithoutWaiting(stream, bytes.data(), bytes.size());
    if (written.taken > 0) {
        record.dropped = 0;
        record.pending = bytes.substr(written.taken);
        return;
    }
    keepOrDrop(stream, record, line, written.error);
}

void keepLinesIn(std::vector<KeptLine>* lines) {
    keptLines = lines;
}

void writeKeptLines(const std::vector<KeptLine>& lines) {
    for (const KeptLine& line : lines) writeLine(line.stream, "%s", line.text.c_str());
}

void muteLines(bool mute) {
    const std::lock_guard<std::timed_mutex> held(recordsLock);
    muted = mute;
}

void writePendingLines() {
    const std::lock_guard<std::timed_mutex> held(recordsLock);
    for (StandardStream stream : {StandardStream::output, StandardStream::error}) {
        int cause = 0;
        writePending(stream, recordOf(stream), &cause);
    }
}

void finishLines() {
    const std::lock_guard<std::timed_mutex> held(recordsLock);
    finishRecords(EXIT_WAIT_MILLISECONDS, Clock::time_point::max());
}

bool finishLinesWithin(int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::timed_mutex> held(recordsLock, deadline);
    if (!held.owns_lock()) return false;
    finishRecords(milliseconds, deadline);
    return true;
}
