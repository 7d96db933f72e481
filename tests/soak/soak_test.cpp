// The real program for thousands of frames while its three files are replaced, truncated,
// deleted, restored, rewritten and broken under it. It must stay alive with its frames advancing,
// write only the reader's two kinds of message, show the fallback pictures, keep its memory and
// its open files level, and end showing the final files.
//
// Run by soak_test.sh on a display of its own, with the program preloaded with the frame counter.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "colour.h"
#include "reader_harness.h"
#include "scene_facts/scene_facts.h"
#include "scene_facts/screen_geometry.h"
#include "test_files.h"

// Last: Xlib defines macros (None, Bool, Status) that would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const auto& FILES = IMAGE_FILES;
constexpr int EARTH = 0;
constexpr int SPACE = 1;
constexpr int STARS = 2;
constexpr int IMAGE_SIZE = 64;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

// ---- The files --------------------------------------------------------------------------------

std::string solidImage(Rgb colour, bool sixteenBit) {
    return solidPpm(IMAGE_SIZE, IMAGE_SIZE, bytesOf(colour), sixteenBit);
}

void removeEntry(const char* path) {
    chmod(path, 0600);
    std::filesystem::remove_all(path);
}

// Anything but a regular file (a directory, a FIFO) gives way first: writing into a FIFO would
// wait for a reader.
void writeInPlace(const char* path, const std::string& bytes) {
    const auto kind = std::filesystem::symlink_status(path).type();
    if (kind != std::filesystem::file_type::regular &&
        kind != std::filesystem::file_type::not_found) {
        removeEntry(path);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void writeByRename(const char* path, const std::string& bytes) {
    const std::string temporary = std::string(path) + ".saving";
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << bytes;
    if (std::filesystem::is_directory(path)) removeEntry(path);
    std::rename(temporary.c_str(), path);
}

// What a file holds as far as the picture goes: an image of one colour, or nothing readable.
struct FileState {
    std::optional<Rgb> colour;
};

struct Change {
    std::string name;
    std::function<void(const char* path, Rgb colour)> apply;
    bool readable;
};

std::vector<Change> changes() {
    const auto broken = [](const char* name, const std::string& bytes) {
        return Change{name, [bytes](const char* path, Rgb) { writeInPlace(path, bytes); }, false};
    };
    std::vector<Change> list = {
        {"rewritten in place, 8-bit",
         [](const char* path, Rgb c) { writeInPlace(path, solidImage(c, false)); }, true},
        {"saved by rename, 16-bit",
         [](const char* path, Rgb c) { writeByRename(path, solidImage(c, true)); }, true},
        {"deleted", [](const char* path, Rgb) { removeEntry(path); }, false},
        {"restored by rename, 8-bit",
         [](const char* path, Rgb c) { writeByRename(path, solidImage(c, false)); }, true},
        broken("empty", ""),
        {"rewritten in place, 16-bit",
         [](const char* path, Rgb c) { writeInPlace(path, solidImage(c, true)); }, true},
        broken("an ASCII P3 file", "P3\n2 1\n255\n1 2 3 4 5 6\n"),
        {"raster one byte short",
         [](const char* path, Rgb c) {
             const std::string bytes = solidImage(c, false);
             writeInPlace(path, bytes.substr(0, bytes.size() - 1));
         },
         true},
        broken("a cut-off header", "P6\n64 "),
        {"truncated to nothing",
         [](const char* path, Rgb) {
             if (truncate(path, 0) != 0) writeInPlace(path, "");
         },
         false},
        broken("zero width", "P6\n0 64\n255\n"),
        {"saved by rename, 8-bit",
         [](const char* path, Rgb c) { writeByRename(path, solidImage(c, false)); }, true},
        broken("negative height", "P6\n64 -64\n255\n"),
        broken("a size beyond int", "P6\n99999999999 99999999999\n255\n"),
        broken("maximum value 0", "P6\n64 64\n0\n" + std::string(std::size_t{64} * 64 * 3, '\x10')),
        broken("maximum value 70000",
               "P6\n64 64\n70000\n" + std::string(std::size_t{64} * 64 * 6, '\x10')),
        {"a directory of that name",
         [](const char* path, Rgb) {
             removeEntry(path);
             mkdir(path, 0700);
         },
         false},
        {"a FIFO of that name",
         [](const char* path, Rgb) {
             removeEntry(path);
             mkfifo(path, 0600);
         },
         false},
    };
    if (geteuid() != 0) {
        // It arrives unreadable: written and then made so in place, a frame in between could read
        // it, and the picture would follow a change the model does not make.
        list.push_back({"no read permission",
                        [](const char* path, Rgb c) {
                            const std::string temporary = std::string(path) + ".unreadable";
                            std::ofstream(temporary, std::ios::binary | std::ios::trunc)
                                << solidImage(c, false);
                            chmod(temporary.c_str(), 0);
                            if (std::filesystem::is_directory(path)) removeEntry(path);
                            std::rename(temporary.c_str(), path);
                        },
                        false});
    }
    return list;
}

// ---- The picture the files should give -------------------------------------------------------

const Rgb WHITE = {255, 255, 255};

// A layer without a texture is drawn plain white.
struct Picture {
    Rgb earthTexel;
    Rgb background;  // backdrop and box added, outside the globe
};

// Each layer shows its own file when it can be read, and otherwise the image loaded last: a frame
// loads the files in IMAGE_FILES order, frame after frame. `lastLoaded` carries over.
Picture expectedPicture(const FileState (&files)[IMAGE_COUNT], std::optional<Rgb>& lastLoaded) {
    std::array<Rgb, IMAGE_COUNT> shown{};
    for (int frame = 0; frame < 2; ++frame) {
        for (int layer = 0; layer < IMAGE_COUNT; ++layer) {
            if (files[layer].colour) lastLoaded = files[layer].colour;
            shown[layer] = lastLoaded.value_or(WHITE);
        }
    }
    return {shown[EARTH], squared(shown[SPACE]) + squared(shown[STARS])};
}

// ---- The running program ----------------------------------------------------------------------

class FrameCounter {
  public:
    explicit FrameCounter(const std::string& path) {
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(ftruncate(file, sizeof(std::uint64_t)), 0);
        void* mapped =
            mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        close(file);
        frames = static_cast<std::atomic<std::uint64_t>*>(mapped);
    }
    [[nodiscard]] std::uint64_t now() const { return frames->load(); }

    // Waits until `target` frames have been shown; false if they stop coming for 20 seconds.
    [[nodiscard]] bool waitFor(std::uint64_t target) const {
        std::uint64_t last = now();
        auto lastProgress = std::chrono::steady_clock::now();
        while (now() < target) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (now() != last) {
                last = now();
                lastProgress = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(20)) {
                return false;
            }
        }
        return true;
    }

  private:
    std::atomic<std::uint64_t>* frames;
};

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// The fewest descriptors open over a few looks: the program has an image file open for a moment
// in every frame, but a leaked descriptor stays.
// The program's open descriptors: those on the scene's image files, which the loader's worker
// holds only while it reads one (and it reads a broken file again about every frame), and the
// rest, which must stay level.
struct Descriptors {
    long images = 0;
    long others = 0;
};

// The target of a descriptor's link; a file renamed over or deleted since it was opened is named
// with " (deleted)" after it.
bool isSceneImage(std::string target) {
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        target.resize(target.size() - deleted.size());
    }
    const std::filesystem::path path(target);
    return std::any_of(std::begin(FILES), std::end(FILES), [&](const char* name) {
        return path.filename() == name && path.parent_path() == std::filesystem::current_path();
    });
}

Descriptors openDescriptors(pid_t pid) {
    Descriptors fewest{-1, -1};
    for (int look = 0; look < 10; ++look) {
        Descriptors count;
        std::error_code gone;
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone)) {
            ++(isSceneImage(std::filesystem::read_symlink(entry.path(), gone).string())
                   ? count.images
                   : count.others);
        }
        fewest.images = fewest.images < 0 ? count.images : std::min(fewest.images, count.images);
        fewest.others = fewest.others < 0 ? count.others : std::min(fewest.others, count.others);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fewest;
}

Window findWindow(Display* display, Window parent) {
    char* name = nullptr;
    if (XFetchName(display, parent, &name) != 0 && name != nullptr) {
        const bool found = std::strcmp(name, WINDOW_TITLE) == 0;
        XFree(name);
        if (found) return parent;
    }
    Window root = 0;
    Window ancestor = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &ancestor, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) found = findWindow(display, children[i]);
        XFree(children);
    }
    return found;
}

// The window's pixels as the X server holds them. GLUT places the window at (-1, -1), and only
// what lies on the screen can be read, so the first row and column are left out.
constexpr int OFF_SCREEN = 1;

class Screenshot {
  public:
    Screenshot(Display* display, Window window)
        : image(XGetImage(display, window, OFF_SCREEN, OFF_SCREEN, WINDOW_SIZE - OFF_SCREEN,
                          WINDOW_SIZE - OFF_SCREEN, AllPlanes, ZPixmap)) {}
    ~Screenshot() {
        if (image != nullptr) XDestroyImage(image);
    }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    [[nodiscard]] bool valid() const { return image != nullptr; }
    // (x, y) with y counted from the bottom, as GL does.
    [[nodiscard]] Rgb at(int x, int y) const {
        const unsigned long pixel =
            XGetPixel(image, x - OFF_SCREEN, WINDOW_SIZE - 1 - y - OFF_SCREEN);
        return {double((pixel >> 16) & 0xFF), double((pixel >> 8) & 0xFF), double(pixel & 0xFF)};
    }

  private:
    XImage* image;
};

// Near the left and the bottom edge of the globe, where its surface turns from the light and
// shows only the light model's ambient 0.2 (plus the halo's square of it), and the four corners.
::testing::AssertionResult showsPicture(const Screenshot& shot, const Picture& picture) {
    const int inside = static_cast<int>(std::lround(earthDiscRadius())) - 6;
    const Rgb haloInShade = squared({51, 51, 51});
    const Rgb earth = scaled(picture.earthTexel, 0.2) + haloInShade;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (const auto& [x, y] : {std::pair{CENTRE - inside, CENTRE}, {CENTRE, CENTRE - inside}}) {
        result = nearColour(shot.at(x, y), earth);
        if (!result) return result << " on the globe at (" << x << ", " << y << ")";
    }
    for (const auto& [x, y] : {std::pair{10, 10},
                               {WINDOW_SIZE - 10, 10},
                               {10, WINDOW_SIZE - 10},
                               {WINDOW_SIZE - 10, WINDOW_SIZE - 10}}) {
        result = nearColour(shot.at(x, y), picture.background);
        if (!result) return result << " at the corner (" << x << ", " << y << ")";
    }
    return ::testing::AssertionSuccess();
}

bool isAboutAnImage(const std::string& line) {
    return std::any_of(std::begin(FILES), std::end(FILES),
                       [&line](const char* file) { return isReaderMessage(line, file); });
}

// The program started for the soak, killed and reaped however the test ends.
class RunningProgram {
  public:
    RunningProgram(const std::string& program, const std::string& counterLibrary,
                   const std::string& counterFile)
        : pid(fork()) {
        if (pid != 0) return;
        freopen("stdout.txt", "w", stdout);
        freopen("stderr.txt", "w", stderr);
        setenv("LD_PRELOAD", counterLibrary.c_str(), 1);
        setenv("GEOCENTRIC_FRAME_COUNTER", counterFile.c_str(), 1);
        // Under AddressSanitizer the preloaded counter would come before its runtime.
        const std::string asan = environment("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ~RunningProgram() { stop(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    [[nodiscard]] bool started() const { return pid > 0; }
    [[nodiscard]] pid_t id() const { return pid; }
    [[nodiscard]] bool alive() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

  private:
    pid_t pid;
};

// The soak's folder, entered; its files made readable again so that they can all go.
struct SoakFolder : ScratchFolder {
    SoakFolder() : ScratchFolder("soak_test", Enter::yes) {}
    ~SoakFolder() {
        for (const char* file : FILES) chmod((*this / file).c_str(), 0600);
    }
    SoakFolder(const SoakFolder&) = delete;
    SoakFolder& operator=(const SoakFolder&) = delete;
};

// An absolute path from the environment variable, which soak_test.sh sets.
std::string absolutePathFrom(const char* variable) {
    const std::string value = environment(variable);
    return value.empty() ? value : std::filesystem::absolute(value).string();
}

TEST(Soak, ProgramOutlastsItsFiles) {
    // Absolute, since the program runs in a folder of its own.
    const std::string program = absolutePathFrom("GEOCENTRIC_PROGRAM");
    const std::string counterLibrary = absolutePathFrom("GEOCENTRIC_FRAME_COUNTER_LIBRARY");
    ASSERT_FALSE(program.empty()) << "GEOCENTRIC_PROGRAM names no program";
    ASSERT_FALSE(counterLibrary.empty()) << "GEOCENTRIC_FRAME_COUNTER_LIBRARY names no library";
    const int changeCount =
        std::stoi(environment("SOAK_CHANGES").empty() ? "150" : environment("SOAK_CHANGES"));
    constexpr int FRAMES_PER_CHANGE = 20;

    const SoakFolder folder;
    ASSERT_TRUE(folder.ready()) << "no scratch folder";
    FileState files[IMAGE_COUNT];
    const Rgb startColours[IMAGE_COUNT] = {{153, 0, 0}, {0, 153, 0}, {0, 0, 153}};
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        writeInPlace(FILES[i], solidImage(startColours[i], false));
        files[i].colour = startColours[i];
    }
    const FrameCounter frames(folder / "frames");

    RunningProgram running(program, counterLibrary, folder / "frames");
    ASSERT_TRUE(running.started());
    const pid_t pid = running.id();

    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr),
                                                                 XCloseDisplay);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(frames.waitFor(3)) << "no frames from the start";
    const Window window = findWindow(display, DefaultRootWindow(display));
    ASSERT_NE(window, 0UL) << "no window titled " << WINDOW_TITLE;

    const std::vector<Change> catalogue = changes();
    std::optional<Rgb> lastLoaded;
    long firstResident = 0;
    long firstDescriptors = 0;
    long mostDescriptors = 0;
    int checkpoints = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int change = 0; change <= changeCount; ++change) {
        const bool final = change == changeCount;
        const int file = change % IMAGE_COUNT;
        // Every file of the last change holds a fresh image, so the last picture shows all three.
        const Rgb colour = {double((change * 37) % 200 + 40), double((change * 71) % 200 + 40),
                            double((change * 113) % 200 + 40)};
        std::string what;
        if (final) {
            for (int i = 0; i < IMAGE_COUNT; ++i) {
                const Rgb finalColour = {colour[(i + 0) % 3], colour[(i + 1) % 3],
                                         colour[(i + 2) % 3]};
                writeByRename(FILES[i], solidImage(finalColour, false));
                chmod(FILES[i], 0644);
                files[i].colour = finalColour;
            }
            what = "final images";
        } else {
            const Change& next = catalogue[(change / 3 + change) % catalogue.size()];
            next.apply(FILES[file], colour);
            files[file].colour = next.readable ? std::optional<Rgb>(colour) : std::nullopt;
            what = std::string(FILES[file]) + " " + next.name;
        }
        // Two frames to pick the change up and settle the fallbacks, then the rest of the spell.
        const std::uint64_t changedAt = frames.now();
        ASSERT_TRUE(frames.waitFor(changedAt + 3)) << "frames stopped after " << what;
        const Picture picture = expectedPicture(files, lastLoaded);
        // The window shows what the X server has drawn, which under load can be a few frames
        // behind the program; the picture must be there before the spell ends.
        for (;;) {
            const Screenshot shot(display, window);
            ASSERT_TRUE(shot.valid());
            const ::testing::AssertionResult shown = showsPicture(shot, picture);
            if (shown) break;
            if (frames.now() >= changedAt + FRAMES_PER_CHANGE) {
                ADD_FAILURE() << shown.message() << "\nafter change " << change << ", " << what;
                break;
            }
        }
        ++checkpoints;
        ASSERT_TRUE(frames.waitFor(changedAt + FRAMES_PER_CHANGE))
            << "frames stopped after " << what;
        ASSERT_TRUE(running.alive()) << "the program died after " << what;

        const Descriptors descriptors = openDescriptors(pid);
        if (change == 0) {
            firstResident = residentKiB(pid);
            firstDescriptors = descriptors.others;
        }
        mostDescriptors = std::max(mostDescriptors, descriptors.others);
        EXPECT_LE(descriptors.others, firstDescriptors) << "descriptors grew after " << what;
        // One read at a time per file at most; a descriptor left open on each read would pile up.
        EXPECT_LE(descriptors.images, IMAGE_COUNT) << "image files left open after " << what;
    }
    const long lastResident = residentKiB(pid);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::uint64_t frameCount = frames.now();

    running.stop();

    std::ifstream errors("stderr.txt");
    std::string line;
    long messages = 0;
    while (std::getline(errors, line)) {
        EXPECT_TRUE(isAboutAnImage(line)) << "unexpected on standard error: " << line;
        ++messages;
    }
    std::printf(
        "soak: %llu frames in %.1f s (%.0f per second), %d changes, %d pictures checked, "
        "%ld messages\n"
        "soak: resident memory %ld KiB after the first change, %ld KiB after the last (%+ld KiB)\n"
        "soak: open descriptors %ld after the first change, at most %ld (the images' aside)\n",
        static_cast<unsigned long long>(frameCount), seconds, double(frameCount) / seconds,
        changeCount, checkpoints, messages, firstResident, lastResident,
        lastResident - firstResident, firstDescriptors, mostDescriptors);
    EXPECT_GE(frameCount, static_cast<std::uint64_t>(changeCount) * FRAMES_PER_CHANGE);
#ifndef GEOCENTRIC_SANITIZED
    // AddressSanitizer holds freed memory back (its quarantine), so only a plain build can tell.
    EXPECT_LE(lastResident - firstResident, 4096L) << "KiB of resident memory gained";
#endif
}

}  // namespace
