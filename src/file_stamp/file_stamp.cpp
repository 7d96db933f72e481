// Stamping files with stat and the file clock, and deciding from the stamps whether to read again.

#include "file_stamp.h"

#include <sys/stat.h>

#include <ctime>

namespace {

constexpr std::int64_t NS_PER_SECOND = 1000000000;

// File systems that keep whole seconds (or two, as FAT does) give stamps with no fraction; a
// write later in the same two seconds may get the same stamp.
constexpr std::int64_t COARSE_STAMP_TICK_NS = 2 * NS_PER_SECOND;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * NS_PER_SECOND + time.tv_nsec;
}

bool stampedBefore(std::int64_t stampNs, std::int64_t clockNs) {
    if (stampNs % NS_PER_SECOND == 0) return stampNs + COARSE_STAMP_TICK_NS <= clockNs;
    return stampNs < clockNs;
}

}  // namespace

bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.found == b.found && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

bool operator!=(const FileStamp& a, const FileStamp& b) {
    return !(a == b);
}

ReadRecord recordRead(const FileStamp& before, const FileStamp& after, std::int64_t startedNs,
                      ReadOutcome outcome) {
    ReadRecord record;
    record.outcome = outcome;
    record.steady = before.found && before == after;
    record.stamp = before;
    record.startedNs = startedNs;
    return record;
}

bool unchangedSince(const ReadRecord& last, const FileStamp& now) {
    return last.outcome != ReadOutcome::failed && last.steady && now == last.stamp &&
           stampedBefore(last.stamp.modifiedNs, last.startedNs) &&
           stampedBefore(last.stamp.changedNs, last.startedNs);
}

bool needsReading(const ReadRecord& last, const FileStamp& now) {
    return last.outcome != ReadOutcome::whole || !unchangedSince(last, now);
}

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

std::int64_t fileClockNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}
