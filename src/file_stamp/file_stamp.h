// Change detection for the image files: whether a file must be read again, from its stamps.

#ifndef GEOCENTRIC_FILE_STAMP_H
#define GEOCENTRIC_FILE_STAMP_H

#include <cstdint>

#include "platform/platform.h"

bool operator==(const FileStamp& a, const FileStamp& b);
bool operator!=(const FileStamp& a, const FileStamp& b);

enum class ReadOutcome {
    failed,   // no image: missing, unreadable, not a raw PPM
    partial,  // an image, but fewer pixel bytes than its header promised: a writer still at work
    whole,
};

// The last read of an image file.
struct ReadRecord {
    ReadOutcome outcome = ReadOutcome::failed;
    bool steady = false;         // the file looked the same before and after the read
    FileStamp stamp;             // the file as it was when the read began
    std::int64_t startedNs = 0;  // the file-system clock when the read began; 0: never read
};

// What a read taught: the file before and after the read, the clock when it began, and what the
// read got.
ReadRecord recordRead(const FileStamp& before, const FileStamp& after, std::int64_t startedNs,
                      ReadOutcome outcome);

// Whether the file is still what that read saw: it got an image, the file did not change while it
// was read, its timestamps were already in the past when the read began (a file stamped in the
// very tick of its read may change again without a new stamp), and they are the same now.
bool unchangedSince(const ReadRecord& last, const FileStamp& now);

// Whether a file must be read again: unless its last read was whole and it is unchanged since. A
// file caught mid-write, or short of pixels, is always read again, so a half-written file never
// sticks.
bool needsReading(const ReadRecord& last, const FileStamp& now);

#endif
