// The standard streams on Linux: closed ones opened on the null device, the signals a stream can
// raise ignored, and pipes, sockets and terminals written without ever waiting for their reader.

#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "messages/standard_streams.h"

namespace {

enum class Sink {
    stdio,   // not prepared: through stdio
    file,    // a regular file or a device: plain writes, a line whole or not at all
    own,     // a pipe or a terminal, through a description of our own that never waits
    polled,  // a pipe or a terminal that cannot be opened again: written only when it has room
    socket,  // a socket: sends that never wait
    tcp,     // a TCP connection: sends that never wait, each only when the line fits whole
};

struct Output {
    Sink sink = Sink::stdio;
    int descriptor = -1;
    bool terminal = false;
};

Output outputs[2];

Output& outputOf(StandardStream stream) {
    return outputs[stream == StandardStream::output ? 0 : 1];
}

int descriptorOf(StandardStream stream) {
    return stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
}

// Opening a pipe or a terminal again through /proc gives a description of our own, on which
// O_NONBLOCK changes nothing for the processes that share the one we were given (a shell,
// `2>&1`). The open fails for another user's pipe or terminal (EACCES: `runuser`, `sudo -u`) and
// for a FIFO with no reader yet (ENXIO); the stream is then written only when poll says it has
// room.
Output outputFor(int descriptor) {
    struct stat status = {};
    if (fstat(descriptor, &status) != 0) return {Sink::file, descriptor, false};
    if (S_ISSOCK(status.st_mode)) {
        int protocol = 0;
        socklen_t size = sizeof protocol;
        const bool tcp = getsockopt(descriptor, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0 &&
                         protocol == IPPROTO_TCP;
        return {tcp ? Sink::tcp : Sink::socket, descriptor, false};
    }
    const bool terminal = isatty(descriptor) != 0;
    if (!S_ISFIFO(status.st_mode) && !terminal) return {Sink::file, descriptor, false};
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    const int own = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return {Sink::polled, descriptor, terminal};
    return {Sink::own, own, terminal};
}

ssize_t writeRetrying(int descriptor, const char* bytes, std::size_t count) {
    ssize_t written = 0;
    do {
        written = write(descriptor, bytes, count);
    } while (written < 0 && errno == EINTR);
    return written;
}

// A write that took nothing because the stream had no room is no error.
StreamWrite result(ssize_t written) {
    if (written >= 0) return {static_cast<std::size_t>(written), 0};
    return {0, errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno};
}

bool appends(int descriptor) {
    return (fcntl(descriptor, F_GETFL) & O_APPEND) != 0;
}

// Where the next write to a regular file lands, or -1 for anything else.
off_t regularFileEnd(int descriptor) {
    struct stat status = {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return appends(descriptor) ? status.st_size : lseek(descriptor, 0, SEEK_CUR);
}

// Cuts the last `count` bytes written from a regular file, leaving it as it stood before them.
bool takeBack(int descriptor, std::size_t count) {
    const off_t end = regularFileEnd(descriptor);
    const off_t start = end - static_cast<off_t>(count);
    if (end < 0 || start < 0 || ftruncate(descriptor, start) != 0) return false;
    if (!appends(descriptor)) lseek(descriptor, start, SEEK_SET);
    return true;
}

// Whether `count` more bytes would take a regular file past the file-size limit. Such a write
// would stop part-way, and whoever reads the file meanwhile (tail -f) would see the cut line
// before it is taken back; so it is not tried. The limit is read each time, since another
// process may raise it (prlimit).
bool pastFileSizeLimit(int descriptor, std::size_t count) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    const off_t end = regularFileEnd(descriptor);
    return end >= 0 && static_cast<rlim_t>(end) + count > limit.rlim_cur;
}

// Everything or nothing: a line that would cross the file-size limit is not written, and a write
// that fails part-way (a full disk) is taken back from a regular file, so that the file never
// ends on a cut line. Only a limit set or a failed write costs more than the write itself.
StreamWrite writeWhole(int descriptor, const char* bytes, std::size_t count) {
    if (pastFileSizeLimit(descriptor, count)) return {0, EFBIG};
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written = writeRetrying(descriptor, bytes + done, count - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        const int error = written < 0 ? errno : ENOSPC;
        if (done > 0 && takeBack(descriptor, done)) return {0, error};
        return {done, error};
    }
    return {done, 0};
}

// A send that never waits; it may take only the first few bytes.
StreamWrite sendWithoutWaiting(int descriptor, const char* bytes, std::size_t count) {
    ssize_t sent = 0;
    do {
        sent = send(descriptor, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return result(sent);
}

// What a TCP segment costs its send queue beyond its bytes: its buffer's bookkeeping, 866 bytes
// on Linux 6, with room to spare.
constexpr std::uint32_t SEGMENT_OVERHEAD = 2048;

// Whether COUNT more bytes go into a TCP connection's send queue whole. TCP copies a send into
// the queue's last segment, or a new one while the queue is below the send buffer's size; so a
// send that fills the queue stops at a segment's end, and the reader gets part of a line that
// the rest of may never follow. The kernel's count of the queue, segments' overhead included,
// tells: with the bytes and one new segment below the send buffer's size, no send of them stops
// part-way. A kernel without that count (before Linux 4.12) sends as any socket.
bool tcpTakesWhole(int descriptor, std::size_t count) {
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    if (getsockopt(descriptor, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0 ||
        size < sizeof memory) {
        return true;
    }
    const std::uint64_t queued = memory[SK_MEMINFO_WMEM_QUEUED];
    return queued + count + SEGMENT_OVERHEAD < memory[SK_MEMINFO_SNDBUF];
}

bool hasRoom(int descriptor, int milliseconds) {
    pollfd wanted{descriptor, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&wanted, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    // A pipe with no reader says so with POLLERR; the write then fails at once and tells why.
    return ready > 0;
}

// Waits up to the time given for a TCP connection to have room, and for COUNT bytes a few
// milliseconds more: poll tells of room once a third of the send buffer is free, which may be
// less than COUNT needs. The caller looks again, within its own deadline.
bool tcpRoomWithin(int descriptor, std::size_t count, int milliseconds) {
    constexpr int LOOK_AGAIN_MILLISECONDS = 5;
    if (!hasRoom(descriptor, milliseconds)) return false;
    if (!tcpTakesWhole(descriptor, count)) {
        poll(nullptr, 0,
             milliseconds < LOOK_AGAIN_MILLISECONDS ? milliseconds : LOOK_AGAIN_MILLISECONDS);
    }
    return true;
}

}  // namespace

void prepareStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number, which is this one, since those below it are open by now.
        const int null = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != descriptor) {
            dup2(null, descriptor);
            close(null);
        }
    }
    // A reader that closed its pipe, a terminal that went away and a file at its size limit each
    // end the process by default; here they only fail the write.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    for (StandardStream stream : {StandardStream::output, StandardStream::error}) {
        std::fflush(stream == StandardStream::output ? stdout : stderr);
        outputOf(stream) = outputFor(descriptorOf(stream));
    }
}

StreamWrite writeWithoutWaiting(StandardStream stream, const char* bytes, std::size_t count) {
    const Output& output = outputOf(stream);
    switch (output.sink) {
        case Sink::stdio: {
            std::FILE* file = stream == StandardStream::output ? stdout : stderr;
            const std::size_t written = std::fwrite(bytes, 1, count, file);
            std::fflush(file);
            return {written, written == count ? 0 : EIO};
        }
        case Sink::file:
            return writeWhole(output.descriptor, bytes, count);
        case Sink::own:
            // Up to PIPE_BUF bytes go into a pipe whole or not at all.
            return result(writeRetrying(output.descriptor, bytes, count));
        case Sink::polled:
            // With room for one more buffer, a write of up to PIPE_BUF bytes goes in whole and at
            // once.
            if (!hasRoom(output.descriptor, 0)) return {0, 0};
            return result(
                writeRetrying(output.descriptor, bytes, count < PIPE_BUF ? count : PIPE_BUF));
        case Sink::socket:
            return sendWithoutWaiting(output.descriptor, bytes, count);
        case Sink::tcp:
            if (!tcpTakesWhole(output.descriptor, count)) return {0, 0};
            return sendWithoutWaiting(output.descriptor, bytes, count);
    }
    return {0, 0};
}

bool keepsLinesUntilRoom(StandardStream stream) {
    return outputOf(stream).terminal;
}

bool waitForRoom(StandardStream stream, std::size_t count, int milliseconds) {
    const Output& output = outputOf(stream);
    switch (output.sink) {
        case Sink::stdio:
        case Sink::file:
            return true;
        case Sink::own:
        case Sink::polled:
        case Sink::socket:
            return hasRoom(output.descriptor, milliseconds);
        case Sink::tcp:
            return tcpRoomWithin(output.descriptor, count, milliseconds);
    }
    return true;
}
