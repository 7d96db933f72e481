// Lines to a standard stream whose reader falls behind or goes away: the writer never waits, a
// line arrives whole or not at all, and the lines it drops are counted in a line of their own.
// Each test runs in a process of its own (CTest), so standard error can be handed to a pipe or a
// socket here and prepared as the program prepares it.

#include "messages/messages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "named_case.h"

namespace {

// A writer that waits for its reader hangs the test; this ends it with a reason instead.
void failOnDeadline(int /*signal*/) {
    constexpr char MESSAGE[] = "a line waited for its reader\n";
    const ssize_t written = write(STDOUT_FILENO, MESSAGE, sizeof MESSAGE - 1);
    std::_Exit(written > 0 ? 1 : 2);
}

struct Channel {
    int writeEnd = -1;
    int readEnd = -1;
};

Channel smallPipe() {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return {};
    fcntl(ends[1], F_SETPIPE_SZ, 4096);  // one page: it fills after a hundred lines
    return {ends[1], ends[0]};
}

Channel smallSocket() {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
    const int size = 4096;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return {ends[0], ends[1]};
}

// A loopback TCP connection. With a buffer size, both ends have buffers of that many bytes;
// with 0, the system's, which grow to megabytes as the writer writes. Over TCP a send can take
// part of a line, where a local socket takes all or nothing.
Channel tcpConnection(int bufferBytes) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return {};
    }
    const int writer = socket(AF_INET, SOCK_STREAM, 0);
    if (writer < 0) {
        close(listener);
        return {};
    }
    if (bufferBytes > 0) {
        setsockopt(writer, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    }
    if (connect(writer, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(listener);
        close(writer);
        return {};
    }
    const int reader = accept(listener, nullptr, nullptr);
    close(listener);
    if (bufferBytes > 0) {
        setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    }
    return {writer, reader};
}

Channel smallTcpConnection() {
    return tcpConnection(4096);
}

// A file of the test's own, already unlinked, written through one descriptor and read through
// another.
Channel scratchFile() {
    char path[] = "/tmp/messages_test.XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return {};
    unlink(path);
    return {file, dup(file)};
}

// Standard error becomes the channel's writing end, prepared as the program prepares it.
void writeStandardErrorTo(const Channel& channel) {
    ASSERT_GE(channel.writeEnd, 0);
    ASSERT_EQ(dup2(channel.writeEnd, STDERR_FILENO), STDERR_FILENO);
    close(channel.writeEnd);
    prepareStandardStreams();
    std::signal(SIGALRM, failOnDeadline);
    alarm(20);
}

std::string drain(int readEnd) {
    std::string got;
    const int flags = fcntl(readEnd, F_GETFL);
    fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
    char bytes[4096];
    for (;;) {
        const ssize_t n = read(readEnd, bytes, sizeof bytes);
        if (n <= 0) break;
        got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
}

// A line of the reader's kind, of a length that varies with its number so that a socket's
// buffer fills in mid-line.
std::string lineNumbered(int number) {
    return "image" + std::to_string(number) + std::string(number % 50, '.') +
           ".ppm: No such file or directory";
}

// Writes line `number` to standard error, as the program writes its lines.
void writeLineNumbered(int number) {
    writeLine(StandardStream::error, "%s\n", lineNumbered(number).c_str());
}

// Writes lines 0 to count - 1.
void writeLinesNumbered(int count) {
    for (int number = 0; number < count; ++number) writeLineNumbered(number);
}

struct Reading {
    int delivered = 0;
    long long dropped = 0;
    int notices = 0;
    std::string wrong;  // the first line that is neither a written line nor a notice
};

// How many lines a drop notice counts, or 0 for any other line.
long long droppedIn(const std::string& line) {
    const std::string prefix = "geocentric: ";
    if (line.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t end = prefix.size();
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == prefix.size()) return 0;
    const long long count = std::stoll(line.substr(prefix.size(), end - prefix.size()));
    const std::string rest = line.substr(end);
    const std::string expected = count == 1 ? " line dropped: the reader fell behind"
                                            : " lines dropped: the reader fell behind";
    return rest == expected ? count : 0;
}

// Checks every line of what arrived: each written line whole and in order, or a drop notice
// that counts exactly the lines missing before it.
Reading readBack(const std::string& arrived) {
    Reading reading;
    std::istringstream lines(arrived);
    std::string line;
    int expected = 0;
    long long pendingDrop = 0;
    while (std::getline(lines, line)) {
        const long long notice = droppedIn(line);
        if (notice > 0) {
            pendingDrop = notice;
            reading.dropped += pendingDrop;
            ++reading.notices;
            continue;
        }
        const int number = expected + static_cast<int>(pendingDrop);
        if (line != lineNumbered(number)) {
            if (reading.wrong.empty()) reading.wrong = line;
            continue;
        }
        expected = number + 1;
        pendingDrop = 0;
        ++reading.delivered;
    }
    if (!arrived.empty() && arrived.back() != '\n' && reading.wrong.empty()) {
        reading.wrong = "(a cut last line)";
    }
    return reading;
}

struct ReaderCase : NamedCase {
    Channel (*open)();
};

class SlowReader : public ::testing::TestWithParam<ReaderCase> {};

// Written far beyond what the channel holds, then read, then written again: everything written
// arrives or is counted, and no line is cut.
TEST_P(SlowReader, DropsWholeLinesAndCountsThem) {
    const Channel channel = GetParam().open();
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(channel));
    constexpr int WRITTEN_UNREAD = 2000;
    constexpr int WRITTEN_WHILE_READ = 200;
    int number = 0;
    for (; number < WRITTEN_UNREAD; ++number) {
        writeLineNumbered(number);
    }
    std::string arrived = drain(channel.readEnd);
    for (; number < WRITTEN_UNREAD + WRITTEN_WHILE_READ; ++number) {
        writeLineNumbered(number);
        arrived += drain(channel.readEnd);
    }
    alarm(0);

    const Reading reading = readBack(arrived);
    EXPECT_EQ(reading.wrong, "");
    EXPECT_EQ(reading.notices, 1) << "one notice, before the first line after the drain";
    EXPECT_GT(reading.dropped, 0);
    EXPECT_EQ(reading.delivered + reading.dropped, number);
}

INSTANTIATE_TEST_SUITE_P(Channels, SlowReader,
                         ::testing::Values(ReaderCase{"Pipe", smallPipe},
                                           ReaderCase{"Socket", smallSocket},
                                           ReaderCase{"TcpConnection", smallTcpConnection}),
                         caseName);

// A TCP reader that reads nothing until the writer has gone: the line that filled the
// connection went in part once, and its rest never followed. Lines of varied lengths, far beyond
// what the system's buffers grow to, and then the end as the program ends.
TEST(UnreadTcpConnection, GetsNoCutLineAtTheEnd) {
    const Channel channel = tcpConnection(0);
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(channel));
    constexpr int WRITTEN = 300000;
    writeLinesNumbered(WRITTEN);
    finishLines();
    alarm(0);
    close(STDERR_FILENO);

    std::string arrived;
    char bytes[65536];
    for (ssize_t n = 0; (n = read(channel.readEnd, bytes, sizeof bytes)) > 0;) {
        arrived.append(bytes, static_cast<std::size_t>(n));
    }
    const Reading reading = readBack(arrived);
    EXPECT_EQ(reading.wrong, "");
    EXPECT_LT(reading.delivered, WRITTEN) << "the connection never filled";
}

class GoneReader : public ::testing::TestWithParam<ReaderCase> {};

// A reader that closed its end ends nothing: no SIGPIPE, no wait, the lines are dropped.
TEST_P(GoneReader, EndsNothing) {
    const Channel channel = GetParam().open();
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(channel));
    close(channel.readEnd);
    writeLinesNumbered(100);
    alarm(0);
    SUCCEED() << "still here";
}

INSTANTIATE_TEST_SUITE_P(Channels, GoneReader,
                         ::testing::Values(ReaderCase{"Pipe", smallPipe},
                                           ReaderCase{"Socket", smallSocket}),
                         caseName);

// A screen saver's stop thread finishes the lines while the frame thread is held up elsewhere:
// the lines dropped while the reader fell behind are counted once the reader has room again.
TEST(StopFromAnotherThread, TellsTheDroppedLines) {
    const Channel channel = smallPipe();
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(channel));
    constexpr int WRITTEN = 500;
    writeLinesNumbered(WRITTEN);
    std::string arrived = drain(channel.readEnd);
    bool finished = false;
    std::thread([&finished] { finished = finishLinesWithin(50); }).join();
    arrived += drain(channel.readEnd);
    alarm(0);

    EXPECT_TRUE(finished);
    const Reading reading = readBack(arrived);
    EXPECT_EQ(reading.wrong, "");
    EXPECT_EQ(reading.notices, 1) << "the count, after the last line that got through";
    EXPECT_GT(reading.dropped, 0);
    EXPECT_EQ(reading.delivered + reading.dropped, WRITTEN);
}

// Muted lines are dropped without a count: they would only say again what was said.
TEST(MutedLines, GoWithoutAWord) {
    const Channel channel = smallPipe();
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(channel));
    writeLineNumbered(0);
    muteLines(true);
    writeLineNumbered(1);
    muteLines(false);
    writeLineNumbered(2);
    finishLines();
    alarm(0);
    EXPECT_EQ(drain(channel.readEnd), lineNumbered(0) + "\n" + lineNumbered(2) + "\n");
}

// Lines to a file arrive every one: a file is written in full, and never dropped from.
TEST(RegularFile, KeepsEveryLine) {
    const Channel file = scratchFile();
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(file));
    constexpr int WRITTEN = 5000;
    writeLinesNumbered(WRITTEN);
    alarm(0);
    ASSERT_GE(file.readEnd, 0);
    ASSERT_EQ(lseek(file.readEnd, 0, SEEK_SET), 0);
    const Reading back = readBack(drain(file.readEnd));
    EXPECT_EQ(back.wrong, "");
    EXPECT_EQ(back.delivered, WRITTEN);
    EXPECT_EQ(back.notices, 0);
}

volatile std::sig_atomic_t fileSizeSignals = 0;  // writes that tried to cross the file-size limit
void countFileSizeSignal(int /*signal*/) {
    ++fileSizeSignals;
}

// At a file-size limit, a line that would cross it is never tried, so that no reader of the file
// sees a cut line even for a moment: the file stops on the last line that fits, and once the
// limit is raised, the next line comes after the count of those dropped, with their reason.
TEST(RegularFile, StopsOnAWholeLineAtItsSizeLimit) {
    const Channel file = scratchFile();
    ASSERT_NO_FATAL_FAILURE(writeStandardErrorTo(file));
    // The kernel raises it for a write at the limit, after one that stopped part-way.
    std::signal(SIGXFSZ, countFileSizeSignal);
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    constexpr rlim_t LIMIT = 1000;
    const rlimit limited{LIMIT, original.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    constexpr int WRITTEN = 100;
    std::string fitting;
    int fitted = 0;
    for (int number = 0; number < WRITTEN; ++number) {
        const std::string line = lineNumbered(number) + "\n";
        writeLine(StandardStream::error, "%s", line.c_str());
        if (fitted == number && fitting.size() + line.size() <= LIMIT) {
            fitting += line;
            ++fitted;
        }
    }
    struct stat atTheLimit = {};
    fstat(file.readEnd, &atTheLimit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    writeLine(StandardStream::error, "after the limit\n");
    alarm(0);

    EXPECT_EQ(fileSizeSignals, 0);
    EXPECT_EQ(atTheLimit.st_size, static_cast<off_t>(fitting.size()));
    lseek(file.readEnd, 0, SEEK_SET);
    EXPECT_EQ(drain(file.readEnd), fitting + "geocentric: " + std::to_string(WRITTEN - fitted) +
                                       " lines dropped: File too large\nafter the limit\n");
}

}  // namespace
