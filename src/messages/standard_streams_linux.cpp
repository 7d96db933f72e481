// The standard streams on Linux: closed ones opened on the null device, SIGPIPE ignored, and
// pipes and sockets written without ever waiting for their reader.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "messages/standard_streams.h"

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
