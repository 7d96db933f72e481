// The seam on Linux: stat's nanosecond stamps, the coarse real-time clock, open without blocking,
// pread, and the program's folder from /proc.

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

constexpr std::int64_t NS_PER_SECOND = 1000000000;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * NS_PER_SECOND + time.tv_nsec;
}

}  // namespace

FileStamp stampFile(const char* path) {
    struct stat status = {};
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
        struct stat status = {};
        const bool socket = error == ENXIO && stat(path, &status) == 0 && S_ISSOCK(status.st_mode);
        *failure = socket ? OpenFailure::notRegular : OpenFailure::system;
        errno = error;
        return nullptr;
    }
    struct stat status = {};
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

namespace {

// A stream for writing on the descriptor, which it takes over; or none, the descriptor closed and
// errno as it was.
std::FILE* writingStreamOf(int descriptor) {
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return stream;
}

}  // namespace

std::FILE* createNewFile(const std::filesystem::path& path) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return descriptor < 0 ? nullptr : writingStreamOf(descriptor);
}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

std::FILE* openDeviceForWriting(const std::filesystem::path& path) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status = {};
    // What was opened is looked at again: the name may have become a file since.
    const bool looked = fstat(descriptor, &status) == 0;
    if (looked && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))
        return writingStreamOf(descriptor);
    const int error = looked ? EEXIST : errno;
    close(descriptor);
    errno = error;
    return nullptr;
}

bool syncFile(std::FILE* file) {
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool syncFolder(const std::filesystem::path& folder) {
    const int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

void writeBinary(std::FILE* /*stream*/) {}

long processId() {
    return static_cast<long>(getpid());
}

// A process that is there but not ours to signal is running all the same.
bool processRunning(long id) {
    if (id < 1 || id > std::numeric_limits<pid_t>::max()) return false;
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::int64_t openFileSize(std::FILE* file) {
    struct stat status = {};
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

std::string goneWorkingFolder() {
    std::error_code error;
    const std::filesystem::path gone = std::filesystem::read_symlink("/proc/self/cwd", error);
    return error ? std::string() : gone.u8string();
}

std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

void nameProgramInUtf8(char** /*argv*/) {}  // names are bytes, as the user's locale writes them

std::filesystem::path installerFolder() {
    return {};  // a package puts the program and its images where programFolder() leads
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* account = getpwuid(getuid());
    return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

void endOnStopSignals(void (*beforeEnd)()) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The terminal a saver was started from going away: ignored signals never wait to be taken.
    std::signal(SIGHUP, SIG_DFL);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked here, and so in every thread started from now on (the GL driver's too), they wait
    // for the one thread that takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread([stopSignals, beforeEnd] {
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        beforeEnd();
        // Not exit(): its handlers would wait for the frame thread's display and driver.
        _exit(0);
    }).detach();
}
