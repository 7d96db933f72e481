// The seam on Linux: stat's nanosecond stamps, the coarse real-time clock, open without blocking,
// pread, and standard streams that never hold up a frame.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "platform.h"

namespace {

constexpr std::int64_t NS_PER_SECOND = 1000000000;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * NS_PER_SECOND + time.tv_nsec;
}

}  // namespace

FileStamp stampFile(const char* path) {
    struct stat status {};
    FileStamp stamp;
    if (stat(path, &status) != 0) return stamp;
    stamp.found = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedNs = nanoseconds(status.st_mtim);
    stamp.changedNs = nanoseconds(status.st_ctim);
    return stamp;
}

// The kernel stamps files with the coarse clock.
std::int64_t fileClockNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

// O_NONBLOCK keeps the open from waiting for a FIFO's writer; what was opened is then looked at,
// and only a regular file goes on, with plain (blocking) reads.
std::FILE* openRegularFile(const char* path, OpenFailure* failure) {
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A socket cannot be opened at all (ENXIO); it is no image either.
        const int error = errno;
        struct stat status {};
        const bool socket = error == ENXIO && stat(path, &status) == 0 && S_ISSOCK(status.st_mode);
        *failure = socket ? OpenFailure::notRegular : OpenFailure::system;
        errno = error;
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        *failure = OpenFailure::notRegular;
        return nullptr;
    }
    std::FILE* stream = nullptr;
    if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0) {
        stream = fdopen(descriptor, "rb");
    }
    if (stream == nullptr) {
        const int error = errno;
        close(descriptor);
        errno = error;
        *failure = OpenFailure::system;
    }
    return stream;
}

std::int64_t openFileSize(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 ? status.st_size : -1;
}

// pread goes from the page cache straight into the buffer.
std::size_t readAt(std::FILE* file, std::int64_t offset, unsigned char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fileno(file), bytes + done, count - done,
                                  static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

namespace {

enum class Sink {
    stdio,    // not prepared: through stdio
    waiting,  // a terminal, a file, a device: plain writes, which may wait
    ownPipe,  // a pipe, through a descriptor of our own that never waits
    socket,   // a socket: sends that never wait
};

struct Output {
    Sink sink = Sink::stdio;
    int descriptor = -1;
};

Output outputs[2];

Output& outputOf(StandardStream stream) {
    return outputs[stream == StandardStream::output ? 0 : 1];
}

int descriptorOf(StandardStream stream) {
    return stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
}

// Opening the pipe again through /proc gives a description of our own, on which O_NONBLOCK
// changes nothing for the processes that share the one we were given (a shell, `2>&1`). The open
// fails when the pipe has no reader left (ENXIO), and then plain writes fail at once too; without
// /proc, plain writes may wait, as they always did.
Output outputFor(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return {Sink::waiting, descriptor};
    if (S_ISSOCK(status.st_mode)) return {Sink::socket, descriptor};
    if (!S_ISFIFO(status.st_mode)) return {Sink::waiting, descriptor};
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    const int own = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return {Sink::waiting, descriptor};
    return {Sink::ownPipe, own};
}

std::size_t taken(ssize_t written) {
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

ssize_t writeRetrying(int descriptor, const char* bytes, std::size_t count) {
    ssize_t written = 0;
    do {
        written = write(descriptor, bytes, count);
    } while (written < 0 && errno == EINTR);
    return written;
}

}  // namespace

std::string programFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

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
    std::signal(SIGPIPE, SIG_IGN);
    for (StandardStream stream : {StandardStream::output, StandardStream::error}) {
        std::fflush(stream == StandardStream::output ? stdout : stderr);
        outputOf(stream) = outputFor(descriptorOf(stream));
    }
}

std::size_t writeWithoutWaiting(StandardStream stream, const char* bytes, std::size_t count) {
    const Output& output = outputOf(stream);
    switch (output.sink) {
        case Sink::stdio: {
            std::FILE* file = stream == StandardStream::output ? stdout : stderr;
            const std::size_t written = std::fwrite(bytes, 1, count, file);
            std::fflush(file);
            return written;
        }
        case Sink::waiting: {
            std::size_t done = 0;
            while (done < count) {
                const ssize_t written =
                    writeRetrying(output.descriptor, bytes + done, count - done);
                if (written <= 0) break;
                done += static_cast<std::size_t>(written);
            }
            return done;
        }
        case Sink::ownPipe:
            // Up to PIPE_BUF bytes go into a pipe whole or not at all.
            return taken(writeRetrying(output.descriptor, bytes, count));
        case Sink::socket: {
            ssize_t sent = 0;
            do {
                sent = send(output.descriptor, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
            } while (sent < 0 && errno == EINTR);
            return taken(sent);
        }
    }
    return 0;
}
