// When the renderer may keep a file's texture and when it must read the file again, driven with
// made-up stat data and clock readings (the racy cases cannot be made on demand on a fast file
// system).

#include "file_stamp/file_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "named_case.h"
#include "test_files.h"

namespace {

constexpr std::int64_t MS = 1000000;
constexpr std::int64_t SECOND = 1000 * MS;

// A file last written at 1000.000123 s.
FileStamp fileAsWritten() {
    FileStamp stamp;
    stamp.found = true;
    stamp.device = 2049;
    stamp.inode = 77;
    stamp.size = 786447;
    stamp.modifiedNs = 1000 * SECOND + 123;
    stamp.changedNs = 1000 * SECOND + 123;
    return stamp;
}

// The file read whole, 5 ms after it was written.
ReadRecord wholeReadLater() {
    return recordRead(fileAsWritten(), fileAsWritten(), fileAsWritten().changedNs + 5 * MS,
                      ReadOutcome::whole);
}

template <typename Change>
FileStamp changed(Change change) {
    FileStamp stamp = fileAsWritten();
    change(stamp);
    return stamp;
}

struct DecisionCase : NamedCase {
    ReadRecord last;
    FileStamp now;
    bool mustRead;
    // Whether reading again would give what the last read gave.
    bool unchanged;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, ReadsAgainOnlyWhenTheFileMayHaveChanged) {
    EXPECT_EQ(needsReading(GetParam().last, GetParam().now), GetParam().mustRead);
    EXPECT_EQ(unchangedSince(GetParam().last, GetParam().now), GetParam().unchanged);
}

FileStamp wholeSeconds(FileStamp stamp) {
    stamp.modifiedNs -= stamp.modifiedNs % SECOND;
    stamp.changedNs -= stamp.changedNs % SECOND;
    return stamp;
}

ReadRecord wholeReadAt(const FileStamp& stamp, std::int64_t startedNs) {
    return recordRead(stamp, stamp, startedNs, ReadOutcome::whole);
}

const FileStamp MISSING{};

// A file as Windows stamps it: the volume's serial number, a 64-bit file index, and times in
// 100-nanosecond units from a clock that advances once a timer tick of 15.6 ms.
constexpr std::int64_t WINDOWS_TICK = std::int64_t{15625} * 1000;
FileStamp windowsFile() {
    return changed([](FileStamp& s) {
        s.device = 0x5A3C91E2;
        s.inode = 0x0001000000001234;
        s.modifiedNs = s.changedNs = 1000 * SECOND + 65 * WINDOWS_TICK;
    });
}

const DecisionCase decisionCases[] = {
    {"Unchanged", wholeReadLater(), fileAsWritten(), false, true},
    {"NeverRead", ReadRecord{}, fileAsWritten(), true, false},
    {"OtherDevice", wholeReadLater(), changed([](FileStamp& s) { s.device++; }), true, false},
    // A save by rename: a new inode, all else alike.
    {"OtherInode", wholeReadLater(), changed([](FileStamp& s) { s.inode++; }), true, false},
    {"Truncated", wholeReadLater(), changed([](FileStamp& s) { s.size = 15; }), true, false},
    {"Modified", wholeReadLater(), changed([](FileStamp& s) { s.modifiedNs = s.changedNs += MS; }),
     true, false},
    // cp -p puts back an older modification time; only the status change moves.
    {"ModificationTimeRestored", wholeReadLater(), changed([](FileStamp& s) { s.changedNs += MS; }),
     true, false},
    {"OnlyModificationTimeDiffers", wholeReadLater(),
     changed([](FileStamp& s) { s.modifiedNs -= SECOND; }), true, false},
    {"Missing", wholeReadLater(), MISSING, true, false},
    // Deleted (the load failed), then put back exactly as it was.
    {"Restored",
     recordRead(MISSING, MISSING, fileAsWritten().changedNs + SECOND, ReadOutcome::failed),
     fileAsWritten(), true, false},
    // Read in the very tick it was written: a second write in that tick keeps the
    // stamp.
    {"ReadInTheTickOfItsStamp", wholeReadAt(fileAsWritten(), 1000 * SECOND + 123), fileAsWritten(),
     true, false},
    {"StampAheadOfTheClock", wholeReadAt(fileAsWritten(), 1000 * SECOND), fileAsWritten(), true,
     false},
    {"StatusChangeInTheTickOfTheRead",
     wholeReadAt(changed([](FileStamp& s) { s.changedNs += 5 * MS; }),
                 fileAsWritten().changedNs + 5 * MS),
     changed([](FileStamp& s) { s.changedNs += 5 * MS; }), true, false},
    {"ReadOneTickAfterItsStamp", wholeReadAt(fileAsWritten(), 1000 * SECOND + 124), fileAsWritten(),
     false, true},
    // File systems that keep whole seconds (FAT keeps two) stamp every write in
    // that span alike.
    {"WholeSecondStampReadOneSecondLater",
     wholeReadAt(wholeSeconds(fileAsWritten()), 1001 * SECOND), wholeSeconds(fileAsWritten()), true,
     false},
    {"WholeSecondStampReadTwoSecondsLater",
     wholeReadAt(wholeSeconds(fileAsWritten()), 1002 * SECOND), wholeSeconds(fileAsWritten()),
     false, true},
    {"WindowsStampReadInItsTick", wholeReadAt(windowsFile(), windowsFile().changedNs),
     windowsFile(), true, false},
    {"WindowsStampReadATickLater",
     wholeReadAt(windowsFile(), windowsFile().changedNs + WINDOWS_TICK), windowsFile(), false,
     true},
    {"WindowsFileOnAnotherVolume",
     wholeReadAt(windowsFile(), windowsFile().changedNs + WINDOWS_TICK),
     [] {
         FileStamp stamp = windowsFile();
         stamp.device ^= 1;
         return stamp;
     }(),
     true, false},
    // Short of pixels: read again, since a writer may be at work, but while it
    // stays as it was the read gives the same pixels.
    {"ShortOfPixels",
     recordRead(fileAsWritten(), fileAsWritten(), fileAsWritten().changedNs + SECOND,
                ReadOutcome::partial),
     fileAsWritten(), true, true},
    {"ShortOfPixelsThenWrittenOn",
     recordRead(fileAsWritten(), fileAsWritten(), fileAsWritten().changedNs + SECOND,
                ReadOutcome::partial),
     changed([](FileStamp& s) { s.size += 3; }), true, false},
    {"ShortOfPixelsInTheTickOfItsStamp",
     recordRead(fileAsWritten(), fileAsWritten(), fileAsWritten().changedNs, ReadOutcome::partial),
     fileAsWritten(), true, false},
    // Replaced by rename while it was read: what was read may be either file.
    {"ReplacedDuringTheRead",
     recordRead(fileAsWritten(), changed([](FileStamp& s) { s.inode++; }),
                fileAsWritten().changedNs + SECOND, ReadOutcome::whole),
     fileAsWritten(), true, false},
    // Appeared between the stat and the read.
    {"AppearedDuringTheRead",
     recordRead(MISSING, fileAsWritten(), fileAsWritten().changedNs + SECOND, ReadOutcome::whole),
     fileAsWritten(), true, false},
    {"FailedRead",
     recordRead(fileAsWritten(), fileAsWritten(), fileAsWritten().changedNs + SECOND,
                ReadOutcome::failed),
     fileAsWritten(), true, false}};

INSTANTIATE_TEST_SUITE_P(Cases, Decision, ::testing::ValuesIn(decisionCases), caseName);

// The real stat and clock: a file written now carries a stamp within a tick of the file clock's
// readings around the write, and a rewrite in place of the same size still changes the stamp.
TEST(FileStamps, FollowTheFileSystem) {
    const ScratchFolder folder("file_stamp_test");
    ASSERT_TRUE(folder.ready());
    const std::string path = folder / "image.ppm";
    EXPECT_FALSE(stampFile(path.c_str()).found);

    // The coarse clock advances once a tick, a few milliseconds; the margin is generous.
    constexpr std::int64_t TICK = 100 * MS;
    const std::int64_t before = fileClockNs();
    ASSERT_TRUE(writeFile(path, "first"));
    const FileStamp first = stampFile(path.c_str());
    const std::int64_t after = fileClockNs();
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.size, 5);
    EXPECT_GE(first.changedNs, before - TICK) << "the file clock is the one files are stamped by";
    EXPECT_LE(first.changedNs, after + TICK) << "the file clock is the one files are stamped by";

    // Wait until the write lies in an earlier tick than the clock, then rewrite at the same size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fileClockNs() <= first.changedNs) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the file clock never passed the file's stamp";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(writeFile(path, "again"));
    const FileStamp second = stampFile(path.c_str());
    EXPECT_EQ(second.inode, first.inode);
    EXPECT_EQ(second.size, first.size);
    EXPECT_NE(second, first);
}

// Change detection trusts that the file clock never reads ahead of the stamps: a file written
// after a reading is stamped at or after it. A clock finer than the file system's reads up to a
// tick ahead, and is caught within a few hundred writes.
TEST(FileStamps, FileClockNeverReadsAheadOfAFreshStamp) {
    const ScratchFolder folder("file_stamp_test");
    ASSERT_TRUE(folder.ready());
    for (int write = 0; write < 3000; ++write) {
        // A new file each time: a file system may stamp a file more finely once its stamp has
        // been looked at, and these get the plain stamp.
        const std::string path = folder / ("image" + std::to_string(write) + ".ppm");
        const std::int64_t reading = fileClockNs();
        ASSERT_TRUE(writeFile(path, "P6"));
        const FileStamp stamp = stampFile(path.c_str());
        ASSERT_GE(stamp.modifiedNs, reading) << "write " << write;
        ASSERT_GE(stamp.changedNs, reading) << "write " << write;
    }
}

}  // namespace
