// The caching loader against the one that reads everything every frame: the same pictures and
// messages frame by frame whatever happens to the files, and no reading or uploading for files
// that did not change.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fresh_scene.h"
#include "named_case.h"
#include "reference_loader.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "scene_frames.h"
#include "scene_state/scene_state.h"
#include "test_files.h"
#include "upload_counter.h"

namespace {

constexpr int PATTERN_SIZE = 16;

// A 16 × 16 image unlike any other version's, so a stale texture shows.
std::string patternImage(int version) {
    std::string bytes = ppmHeader(PATTERN_SIZE, PATTERN_SIZE);
    for (int row = 0; row < PATTERN_SIZE; ++row) {
        for (int column = 0; column < PATTERN_SIZE; ++column) {
            bytes += static_cast<char>((column * 16 + version * 53) & 0xFF);
            bytes += static_cast<char>((row * 16 + version * 97) & 0xFF);
            bytes += static_cast<char>(((column ^ row) * 13 + version * 31) & 0xFF);
        }
    }
    return bytes;
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The ways a file changes under a running program, each at the given frame.
struct Change {
    int frame;
    std::function<void(const char* path)> apply;
};

Change missingFromStart() {
    return {0, [](const char* path) { std::remove(path); }};
}
Change unreadableFromStart() {
    return {0, [](const char* path) { ASSERT_TRUE(writeFile(path, "P3\n16 16\n255\n")); }};
}
// Opened for update: the same inode and the same size, new pixels.
Change rewrittenInPlace(int frame, int version) {
    return {frame, [version](const char* path) {
                ASSERT_TRUE(writeFile(path, patternImage(version), "r+b"));
            }};
}
Change savedByRename(int frame, int version) {
    return {frame, [version](const char* path) {
                const std::string temporary = std::string(path) + ".new";
                ASSERT_TRUE(writeFile(temporary, patternImage(version)));
                ASSERT_EQ(std::rename(temporary.c_str(), path), 0);
            }};
}
// An older file of the same size put in its place with its modification time kept, by cp -p.
Change copiedFromAnOlderFile(int frame, int version) {
    return {frame, [version](const char* path) {
                const std::string older = std::string(path) + ".old";
                ASSERT_TRUE(writeFile(older, patternImage(version)));
                run("touch -d '2020-01-01 12:00' " + older + " && cp -p " + older + " " + path);
            }};
}
Change deleted(int frame) {
    return {frame, [](const char* path) { std::remove(path); }};
}
Change restored(int frame, int version) {
    return {frame,
            [version](const char* path) { ASSERT_TRUE(writeFile(path, patternImage(version))); }};
}
// A writer midway: the header and half the rows, then the rest.
Change writtenHalf(int frame, int version) {
    return {frame, [version](const char* path) {
                const std::string bytes = patternImage(version);
                ASSERT_TRUE(writeFile(path, bytes.substr(0, bytes.size() / 2)));
            }};
}
Change completed(int frame, int version) {
    return {frame, [version](const char* path) {
                const std::string bytes = patternImage(version);
                ASSERT_TRUE(writeFile(path, bytes.substr(bytes.size() / 2), "ab"));
            }};
}

struct LoadingCase : NamedCase {
    // What happens to each of the three files, in IMAGE_FILES order.
    std::vector<Change> changes[IMAGE_COUNT];
};

constexpr int FRAMES = 7;

std::vector<LoadingCase> loadingCases() {
    std::vector<LoadingCase> cases = {
        {"Unchanged", {}},
        {"AllMissing", {{missingFromStart()}, {missingFromStart()}, {missingFromStart()}}}};
    const char* const layers[IMAGE_COUNT] = {"Earth", "Space", "Stars"};
    const struct {
        const char* name;
        std::vector<Change> changes;
    } histories[] = {
        {"Missing", {missingFromStart()}},
        {"Unreadable", {unreadableFromStart()}},
        {"RewrittenInPlace", {rewrittenInPlace(2, 10), rewrittenInPlace(3, 11)}},
        {"SavedByRename", {savedByRename(2, 10)}},
        {"CopiedFromAnOlderFile", {copiedFromAnOlderFile(2, 10)}},
        {"DeletedThenRestored", {deleted(2), restored(4, 10)}},
        {"WrittenHalfThenCompleted", {writtenHalf(2, 10), completed(4, 10)}},
    };
    for (int layer = 0; layer < IMAGE_COUNT; ++layer) {
        for (const auto& history : histories) {
            LoadingCase c{{std::string(layers[layer]) + history.name}, {}};
            c.changes[layer] = history.changes;
            cases.push_back(c);
        }
    }
    // Two layers failing at once fall back two steps.
    cases.push_back({"EarthAndStarsMissing", {{missingFromStart()}, {}, {missingFromStart()}}});
    cases.push_back({"SpaceAndStarsMissing", {{}, {missingFromStart()}, {missingFromStart()}}});
    return cases;
}

struct RecordedFrame {
    Frame frame;
    std::string errors;
};

class SameFramesAsReadingEveryTime : public SceneFrames,
                                     public ::testing::WithParamInterface<LoadingCase> {
  protected:
    static std::vector<RecordedFrame> record(const LoadingCase& c, TextureLoader load) {
        for (const char* file : IMAGE_FILES) std::remove(file);
        startSceneAfresh();
        for (int i = 0; i < IMAGE_COUNT; ++i)
            EXPECT_TRUE(writeFile(IMAGE_FILES[i], patternImage(i + 1)));
        std::vector<RecordedFrame> frames;
        for (int frameNumber = 0; frameNumber < FRAMES; ++frameNumber) {
            for (int i = 0; i < IMAGE_COUNT; ++i) {
                for (const Change& change : c.changes[i]) {
                    if (change.frame == frameNumber) change.apply(IMAGE_FILES[i]);
                }
            }
            ::testing::internal::CaptureStderr();
            Frame frame = nextFrame(load);
            frames.push_back({std::move(frame), ::testing::internal::GetCapturedStderr()});
        }
        return frames;
    }
};

// softpipe keeps blended colours at more than 8 bits while their tile stays in its cache, and
// stores them at 8 bits when it flushes. The read-every-frame loader re-specifies textures that
// queued draws still use, which flushes in mid-frame, so on softpipe alone the two loaders' frames
// may differ by one in a channel; every other driver gives the same bytes.
int pixelTolerance() {
    return rendererIs("softpipe") ? 1 : 0;
}

::testing::AssertionResult samePixels(const Frame& expected, const Frame& actual) {
    const int tolerance = pixelTolerance();
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        if (std::abs(expected.pixels[i] - actual.pixels[i]) > tolerance && differing++ == 0) {
            first = i;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const auto pixel = static_cast<int>(first / 3);
    return ::testing::AssertionFailure()
           << differing << " bytes differ by more than " << tolerance << "; the first at ("
           << pixel % WINDOW_SIZE << ", " << pixel / WINDOW_SIZE << ") is "
           << describe(actual.at(pixel % WINDOW_SIZE, pixel / WINDOW_SIZE)) << " instead of "
           << describe(expected.at(pixel % WINDOW_SIZE, pixel / WINDOW_SIZE));
}

TEST_P(SameFramesAsReadingEveryTime, FrameByFrame) {
    const std::vector<RecordedFrame> expected = record(GetParam(), loadTextureEveryTime);
    const std::vector<RecordedFrame> actual = record(GetParam(), loadTextureOnceLoaded);
    for (int frameNumber = 0; frameNumber < FRAMES; ++frameNumber) {
        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        EXPECT_TRUE(samePixels(expected[frameNumber].frame, actual[frameNumber].frame));
        EXPECT_EQ(actual[frameNumber].errors, expected[frameNumber].errors);
    }
}

INSTANTIATE_TEST_SUITE_P(Histories, SameFramesAsReadingEveryTime,
                         ::testing::ValuesIn(loadingCases()), caseName);

// Opens and reads of the image files, seen through inotify.
class FileAccesses {
  public:
    explicit FileAccesses(const std::string& folder) : descriptor(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(descriptor, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FileAccesses() { close(descriptor); }
    FileAccesses(const FileAccesses&) = delete;
    FileAccesses& operator=(const FileAccesses&) = delete;

    // The names of the files opened since the last call, once per open. Not const: reading
    // consumes the events.
    // NOLINTNEXTLINE(readability-make-member-function-const)
    std::vector<std::string> opened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = read(descriptor, buffer, sizeof buffer)) > 0) {
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if ((event->mask & IN_OPEN) != 0 && event->len > 0) names.emplace_back(event->name);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

  private:
    int descriptor;
};

class UnchangedFiles : public SceneFrames {};

TEST_F(UnchangedFiles, AreNeitherReadNorUploadedAgain) {
    FileAccesses accesses(folder.path());
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    nextFrame();
    EXPECT_EQ(accesses.opened().size(), 3U) << "each file read once";

    const long uploadsBefore = textureImageCalls();
    for (int frameNumber = 0; frameNumber < 50; ++frameNumber) nextFrame();
    EXPECT_EQ(textureImageCalls(), uploadsBefore);
    EXPECT_EQ(accesses.opened(), std::vector<std::string>{});

    // A changed file costs its own read and its own mipmap chain, nothing more: the 2 x 2 level
    // without pixels that makes the driver hold the chain in one piece, then levels 8, 4, 2 and
    // 1 made without pixels and then filled.
    writeSolidImage(SPACE_IMAGE, {50, 60, 70});
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    nextFrame();
    EXPECT_EQ(textureImageCalls(), uploadsBefore + 9);
    EXPECT_EQ(accesses.opened(), std::vector<std::string>{SPACE_IMAGE});
}

// A short file is read again every frame, in case a writer is still at it, but while it stays
// as it was its texture is not built again: a header claiming a huge image over a few bytes
// would otherwise cost a long upload every frame.
TEST_F(UnchangedFiles, ShortFileIsReadAgainButNotRebuilt) {
    const std::string whole = patternImage(5);
    ASSERT_TRUE(writeFile(SPACE_IMAGE, whole.substr(0, whole.size() / 3)));
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    nextFrame();
    FileAccesses accesses(folder.path());
    const long uploadsBefore = textureImageCalls();
    for (int frameNumber = 0; frameNumber < 5; ++frameNumber) nextFrame();
    EXPECT_EQ(textureImageCalls(), uploadsBefore);
    EXPECT_EQ(accesses.opened(), std::vector<std::string>(5, SPACE_IMAGE)) << "read every frame";

    ASSERT_TRUE(writeFile(SPACE_IMAGE, whole.substr(whole.size() / 3), "ab"));
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    nextFrame();
    EXPECT_GT(textureImageCalls(), uploadsBefore) << "the rest of the pixels arrived";
}

// Loads on the worker, as the program makes them: a changed file's image shows only once its
// texture is complete, what the layer showed stays until then, and the lines of a load come out
// of the frame that takes it in, in the order the loads finished.
class LoadsInBackground : public SceneFrames {
  protected:
    void SetUp() override {
        SceneFrames::SetUp();
        // A still scene, so that frames apart in time can be compared.
        sceneState.xyRotationSpeed = 0.0F;
        sceneState.zRotationSpeed = 0.0F;
        for (int i = 0; i < IMAGE_COUNT; ++i) {
            ASSERT_TRUE(writeFile(IMAGE_FILES[i], patternImage(i + 1)));
        }
        ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
        shown = nextFrame();
    }

    // A frame as the program draws it, its loads left to the worker.
    static Frame programFrame() { return nextFrame(loadTexture); }

    // The frame the loader that reads every file every frame draws of the files as they are,
    // after a frame of its own, so that a layer that falls back has an image loaded last.
    static Frame framesOfTheFiles() {
        nextFrame(loadTextureEveryTime);
        return nextFrame(loadTextureEveryTime);
    }

    Frame shown;
};

// A big image fills its texture over several frames, and none of them shows part of it.
std::string largePattern(int side) {
    std::string bytes = ppmHeader(side, side);
    for (int i = 0; i < side * side * 3; ++i) bytes += static_cast<char>((i * 2654435761U) >> 13U);
    return bytes;
}

TEST_F(LoadsInBackground, TheOldImageShowsUntilTheNewIsComplete) {
    ASSERT_TRUE(writeFile(EARTH_IMAGE, largePattern(2048)));
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    EXPECT_TRUE(samePixels(shown, programFrame())) << "the frame that finds the change";
    int oldFrames = 1;
    Frame frame = programFrame();
    for (; oldFrames < 2000 && samePixels(shown, frame); ++oldFrames) frame = programFrame();
    std::printf("the new earth image showed after %d frames of the old one\n", oldFrames);
    const Frame expected = framesOfTheFiles();
    EXPECT_TRUE(samePixels(expected, frame)) << "the first frame that differs shows it whole";
}

TEST_F(LoadsInBackground, AFileChangedAgainWhileItLoadsShowsItsLastImage) {
    for (int version = 10; version < 13; ++version) {
        ASSERT_TRUE(writeFile(STAR_IMAGE, patternImage(version)));
        ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
        programFrame();
    }
    finishPendingLoads();
    EXPECT_TRUE(samePixels(framesOfTheFiles(), programFrame()));
}

TEST_F(LoadsInBackground, AFileDeletedWhileItsImageLoadsIsMissing) {
    ASSERT_TRUE(writeFile(EARTH_IMAGE, largePattern(2048)));
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    programFrame();
    std::remove(EARTH_IMAGE);
    ::testing::internal::CaptureStderr();
    programFrame();
    finishPendingLoads();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(samePixels(framesOfTheFiles(), programFrame()));
    EXPECT_NE(said.find(std::string(EARTH_IMAGE) + ": " + std::strerror(ENOENT) + "\n"),
              std::string::npos)
        << said;
}

TEST_F(LoadsInBackground, ARereadOfTheSameImageBuildsNothing) {
    const long uploadsBefore = textureImageCalls();
    ASSERT_TRUE(writeFile(SPACE_IMAGE, patternImage(2)));
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    FileAccesses accesses(folder.path());
    programFrame();
    finishPendingLoads();
    EXPECT_TRUE(samePixels(shown, programFrame()));
    EXPECT_EQ(accesses.opened(), std::vector<std::string>{SPACE_IMAGE});
    EXPECT_EQ(textureImageCalls(), uploadsBefore);
}

TEST_F(LoadsInBackground, LinesComeFromTheFramesInTheOrderTheLoadsFinish) {
    ASSERT_TRUE(writeFile(SPACE_IMAGE, "P3\n16 16\n255\n"));
    ASSERT_TRUE(writeFile(STAR_IMAGE, "P6\n16 16\n"));
    ASSERT_TRUE(letTheFileClockPass()) << "the file clock never passed the files' stamps";
    ::testing::internal::CaptureStderr();
    programFrame();
    finishPendingLoads();
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::string expected;
    for (int read = 0; read < READS_PER_FAILED_LOAD; ++read) {
        expected += std::string(SPACE_IMAGE) + ": Not a raw PPM file\n";
    }
    for (int read = 0; read < READS_PER_FAILED_LOAD; ++read) {
        expected += std::string(STAR_IMAGE) + ": Not a raw PPM file\n";
    }
    EXPECT_EQ(said, expected);
}

}  // namespace
