// The PPM reader on byte-for-byte fixtures: every header form it takes, the files it refuses and
// the message each gives, sizes from one pixel to ones too large to allocate, and what a huge
// header over a few bytes may cost. The reader is the only code that parses outside input.

#include "image/ppm.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "named_case.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes operator+(const std::string& a, const Bytes& b) {
    return bytesOf(a) + b;
}

// AddressSanitizer keeps shadow memory beside every allocation and needs a vast address space.
#ifdef GEOCENTRIC_SANITIZED
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// Six distinct bytes: two pixels of RGB.
const Bytes TWO_PIXELS = {10, 20, 30, 200, 210, 220};

class PpmFile : public ::testing::Test {
  public:
    void SetUp() override { ASSERT_TRUE(folder.ready()) << "no scratch folder"; }
    void write(const Bytes& bytes) const {
        ASSERT_TRUE(writeFile(path, std::string(bytes.begin(), bytes.end()))) << path;
    }
    // Reads the file, returning the pixels and what the reader wrote to standard error.
    struct Result {
        bool read = false;
        int width = -7;
        int height = -7;
        Bytes pixels;
        bool whole = false;
        std::string comments;
        std::string errors;
    };
    [[nodiscard]] Result read() const {
        Result result;
        ::testing::internal::CaptureStderr();
        const PixelBuffer pixels =
            readPpm(path.c_str(), &result.width, &result.height, &result.whole, &result.comments);
        result.errors = ::testing::internal::GetCapturedStderr();
        if (pixels) {
            result.read = true;
            const std::size_t size = static_cast<std::size_t>(result.width) * result.height * 3;
            result.pixels.assign(pixels.get(), pixels.get() + size);
        }
        return result;
    }
    ScratchFolder folder{"ppm_test"};
    std::string path = folder / "image.ppm";
};

struct ReadCase : NamedCase {
    Bytes file;
    int width;
    int height;
    Bytes pixels;
    bool whole = true;          // every promised pixel byte was in the file
    const char* comments = "";  // the header's comment lines, as far as their first pieces go
};

class ReadsImage : public PpmFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadsImage, WithSizeAndPixels) {
    write(GetParam().file);
    const Result result = read();
    ASSERT_TRUE(result.read) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.width, GetParam().width);
    EXPECT_EQ(result.height, GetParam().height);
    EXPECT_EQ(result.pixels, GetParam().pixels);
    EXPECT_EQ(result.whole, GetParam().whole);
    EXPECT_EQ(result.comments, std::string(GetParam().comments));
}

// With "# " in front, the comment's first piece (LINE_BUFFER_SIZE - 1 characters) ends right
// before " 5 5 5".
const std::string LONG_TEXT(LINE_BUFFER_SIZE - 1 - 2, 'x');
const std::string LONG_COMMENT = "# " + LONG_TEXT + "\n";

INSTANTIATE_TEST_SUITE_P(
    HeaderForms, ReadsImage,
    ::testing::Values(
        ReadCase{"CommentThenSizeThenMaximum", "P6\n# made by hand\n2 1\n255\n" + TWO_PIXELS, 2, 1,
                 TWO_PIXELS, true, "# made by hand\n"},
        ReadCase{"CommentBetweenNumbers", "P6\n2\n# between\n1 255\n" + TWO_PIXELS, 2, 1,
                 TWO_PIXELS, true, "# between\n"},
        ReadCase{"TheConvertersFaceAmongComments",
                 "P6\n# centre -100,40\n# other\n2 1\n255\n" + TWO_PIXELS, 2, 1, TWO_PIXELS, true,
                 "# centre -100,40\n# other\n"},
        ReadCase{"OneNumberPerLine", "P6\n2\n1\n255\n" + TWO_PIXELS, 2, 1, TWO_PIXELS},
        ReadCase{"EmptyAndBlankLinesAddNothing", "P6\n\n  \t\n2 1 255\n" + TWO_PIXELS, 2, 1,
                 TWO_PIXELS},
        ReadCase{"CommentAfterNumberEndsTheLine", "P6\n2 1 # size\n255\n" + TWO_PIXELS, 2, 1,
                 TWO_PIXELS},
        ReadCase{"NumbersOnTheMagicLine", "P6 2 1 255\n" + TWO_PIXELS, 2, 1, TWO_PIXELS},
        ReadCase{"SomeNumbersOnTheMagicLine", "P6 2\n1 255\n" + TWO_PIXELS, 2, 1, TWO_PIXELS},
        ReadCase{"RestOfMagicLineIgnoredWithoutSpace", "P6junk 9 9 9\n2 1\n255\n" + TWO_PIXELS, 2,
                 1, TWO_PIXELS},
        ReadCase{"LongCommentSkippedWhole",
                 "P6\n# " + LONG_TEXT + " 5 5 5\n2 1\n255\n" + TWO_PIXELS, 2, 1, TWO_PIXELS, true,
                 LONG_COMMENT.c_str()},
        ReadCase{"GimpStyleComment",
                 "P6\n# Created by GIMP version 2.10.34 PNM plug-in\n2 1\n255\n" + TWO_PIXELS, 2, 1,
                 TWO_PIXELS, true, "# Created by GIMP version 2.10.34 PNM plug-in\n"},
        ReadCase{"EmptyComment", "P6\n#\n4 2\n255\n" + Bytes(24, 7), 4, 2, Bytes(24, 7), true,
                 "#\n"},
        ReadCase{"PixelBytesThatLookLikeANewline", "P6\n2 1\n255\n" + Bytes{10, 10, 10, 35, 10, 32},
                 2, 1, Bytes{10, 10, 10, 35, 10, 32}},
        ReadCase{"SixteenBitMostSignificantFirst",
                 "P6\n2 1\n65535\n" +
                     Bytes{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x01, 0x01, 0x7F, 0xFF, 0x00, 0x80},
                 2, 1, Bytes{255, 0, 128, 1, 127, 0}},
        ReadCase{"MaximumFifteenScaled", "P6\n2 1\n15\n" + Bytes{15, 0, 7, 8, 1, 20}, 2, 1,
                 Bytes{255, 0, 119, 136, 17, 255}},
        ReadCase{"SixteenBitSmallMaximumScaledAndClamped",
                 "P6\n1 1\n1000\n" + Bytes{0x03, 0xE8, 0x01, 0xF4, 0xFF, 0xFF}, 1, 1,
                 Bytes{255, 128, 255}},
        ReadCase{"ShortPixelSectionZeroFilled", "P6\n2 1\n255\n" + Bytes{1, 2, 3, 4}, 2, 1,
                 Bytes{1, 2, 3, 4, 0, 0}, false},
        ReadCase{"ShortSixteenBitSectionDropsHalfSample",
                 "P6\n1 1\n65535\n" + Bytes{0xFF, 0xFF, 0x12}, 1, 1, Bytes{255, 0, 0}, false},
        ReadCase{"NoPixelsAtAll", bytesOf("P6\n1 1\n255"), 1, 1, Bytes{0, 0, 0}, false}),
    caseName);

struct RefusedCase : NamedCase {
    Bytes file;
};

class RefusesFile : public PpmFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusesFile, AsNotRawPpm) {
    write(GetParam().file);
    const Result result = read();
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.errors, path + ": Not a raw PPM file\n");
    EXPECT_EQ(result.width, -7) << "output left alone on failure";
    EXPECT_EQ(result.height, -7);
}

INSTANTIATE_TEST_SUITE_P(
    BadHeaders, RefusesFile,
    ::testing::Values(RefusedCase{"Empty", {}}, RefusedCase{"OneCharacter", bytesOf("P")},
                      RefusedCase{"AsciiPixmap", bytesOf("P3\n1 1\n255\n0 0 0\n")},
                      RefusedCase{"LowerCaseMagic", bytesOf("p6\n1 1\n255\n")},
                      RefusedCase{"EndsBeforeAnyNumber", bytesOf("P6\n")},
                      RefusedCase{"EndsAfterTwoNumbers", bytesOf("P6\n2 1\n")},
                      RefusedCase{"EndsInsideAComment", bytesOf("P6\n2 1\n# no maximum")},
                      RefusedCase{"ZeroWidth", bytesOf("P6\n0 1\n255\n")},
                      RefusedCase{"NegativeHeight", bytesOf("P6\n1 -1\n255\n")},
                      RefusedCase{"MaximumZero", bytesOf("P6\n1 1\n0\n")},
                      RefusedCase{"MaximumTooLarge", bytesOf("P6\n1 1\n65536\n")},
                      RefusedCase{"WidthBeyondInt", bytesOf("P6\n4294967297 1\n255\n")},
                      RefusedCase{"HugeDigitRun",
                                  bytesOf("P6\n" + std::string(60, '9') + " 1\n255\n")},
                      RefusedCase{"BufferBeyondSignedInt", bytesOf("P6\n32768 21846\n255\n")}),
    caseName);

TEST_F(PpmFile, MissingFileReportsTheSystemError) {
    const Result result = read();
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.errors, path + ": No such file or directory\n");
    EXPECT_EQ(result.width, -7);
}

#ifndef _WIN32  // address-space limits and death tests are POSIX
// Exits 0 when the reader refuses the file, leaving the size alone, in an address space too small
// for its buffer.
[[noreturn]] void readWithLittleMemory(const std::string& path) {
    const rlimit limit{256UL << 20, 256UL << 20};
    setrlimit(RLIMIT_AS, &limit);
    int width = -7;
    int height = -7;
    const bool refused = !readPpm(path.c_str(), &width, &height);
    std::exit(refused && width == -7 && height == -7 ? 0 : 1);
}

TEST_F(PpmFile, FailedAllocationReportsTheSystemError) {
    if (SANITIZED) GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room";
    write(bytesOf("P6\n20000 20000\n255\n"));  // 1.2 GB of pixels
    EXPECT_EXIT(readWithLittleMemory(path), ::testing::ExitedWithCode(0),
                path + ": Cannot allocate memory\n");
}
#endif

TEST_F(PpmFile, EveryFailedCallReportsAgain) {
    write(bytesOf("P3\n"));
    EXPECT_EQ(read().errors, path + ": Not a raw PPM file\n");
    EXPECT_EQ(read().errors, path + ": Not a raw PPM file\n");
}

#ifndef _WIN32  // peak memory comes from getrusage
// A few bytes claiming 20000 × 20000 pixels: the image comes back, zero past the bytes given,
// without the reader writing its 1.2 GB of zeros (the test's address space could not hold them
// twice over, and a short file is read again every frame).
TEST_F(PpmFile, HugeClaimOverFewBytesCostsOnlyWhatArrived) {
    write("P6\n20000 20000\n255\n" + TWO_PIXELS);
    int width = 0;
    int height = 0;
    bool whole = true;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const PixelBuffer pixels = readPpm(path.c_str(), &width, &height, &whole);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(width, 20000);
    EXPECT_FALSE(whole);
    EXPECT_EQ(Bytes(pixels.get(), pixels.get() + 8), (TWO_PIXELS + Bytes{0, 0}));
    EXPECT_EQ(pixels[20000UL * 20000 * 3 - 1], 0);
    if (!SANITIZED) {
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L << 10) << "kilobytes of peak memory";
    }
}
#endif

// Something that is not a regular file stands where the image should be. A FIFO would block the
// open (no writer) or the read (a writer that stays), and the animation with it.
struct SpecialFileCase : NamedCase {
    // Makes the thing at the path; returns a descriptor to keep open while it is read, or -1.
    std::function<int(const std::string& path)> make;
};

class RefusesSpecialFile : public PpmFile, public ::testing::WithParamInterface<SpecialFileCase> {
  protected:
#ifndef _WIN32
    void TearDown() override {
        if (kept >= 0) close(kept);
    }
#endif
    int kept = -1;
};

#ifndef _WIN32
// A reader that blocks ends the test process with a message, instead of hanging the suite.
constexpr unsigned READ_DEADLINE_SECONDS = 10;
extern "C" void blockedTooLong(int /*signal*/) {
    const char message[] = "the reader blocked on a special file\n";
    const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    _exit(written > 0 ? 1 : 2);
}

// Reads the file within the deadline.
PpmFile::Result readWithinTheDeadline(const std::function<PpmFile::Result()>& read) {
    const auto previous = std::signal(SIGALRM, blockedTooLong);
    alarm(READ_DEADLINE_SECONDS);
    PpmFile::Result result = read();
    alarm(0);
    std::signal(SIGALRM, previous);
    return result;
}
#else
// Nothing in a Windows folder blocks an open.
PpmFile::Result readWithinTheDeadline(const std::function<PpmFile::Result()>& read) {
    return read();
}
#endif

TEST_P(RefusesSpecialFile, AtOnceAsNotRawPpm) {
    kept = GetParam().make(path);
    const Result result = readWithinTheDeadline([this] { return read(); });
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.errors, path + ": Not a raw PPM file\n");
    EXPECT_EQ(result.width, -7);
}

std::vector<SpecialFileCase> specialFiles() {
    std::vector<SpecialFileCase> cases = {{"Directory", [](const std::string& path) {
                                               EXPECT_TRUE(std::filesystem::create_directory(path));
                                               return -1;
                                           }}};
#ifndef _WIN32
    cases.push_back({"FifoWithNoWriter", [](const std::string& path) {
                         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                         return -1;
                     }});
    // Opened for reading and writing, the FIFO holds a header and a writer.
    cases.push_back({"FifoWithAWriterThatStays", [](const std::string& path) {
                         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                         const int writer = open(path.c_str(), O_RDWR);
                         const std::string header = "P6\n2 1\n255\n";
                         EXPECT_EQ(::write(writer, header.data(), header.size()),
                                   static_cast<ssize_t>(header.size()));
                         return writer;
                     }});
    cases.push_back({"DeviceThroughASymlink", [](const std::string& path) {
                         EXPECT_EQ(symlink("/dev/zero", path.c_str()), 0);
                         return -1;
                     }});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(NotRegular, RefusesSpecialFile, ::testing::ValuesIn(specialFiles()),
                         caseName);

}  // namespace
