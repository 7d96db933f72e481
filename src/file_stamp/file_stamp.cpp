// Deciding from a file's stamps whether to read it again.

#include "file_stamp/file_stamp.h"

namespace {

constexpr std::int64_t NS_PER_SECOND = 1000000000;

// File systems that keep whole seconds (or two, as FAT and exFAT do, on Linux and Windows alike)
// give stamps with no fraction; a write later in the same two seconds may get the same stamp.
// A finer stamp (nanoseconds on Linux, 100 ns on Windows) before the file clock's reading at the
// start of a read cannot be repeated by a later write (see fileClockNs).
constexpr std::int64_t COARSE_STAMP_TICK_NS = 2 * NS_PER_SECOND;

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
