// Preloaded into the real program by the soak and program tests, it watches the program's buffer
// swaps, each the end of a frame:
// - GEOCENTRIC_FRAME_COUNTER names an 8-byte file that counts them; the test maps it.
// - GEOCENTRIC_RENDERER_FILE names a file that gets the GL_RENDERER string at the first swap, so
//   the test can tell which driver the program really got.
// - GEOCENTRIC_PROBE ("X Y", counted from the bottom left, or several such pairs) names pixels
//   that are read from the back buffer just before every swap and written as "R G B", a line each
//   in their order, to the file GEOCENTRIC_PROBE_FILE. That is the frame as drawn, on drivers that
//   do not show their frames in the window on a virtual X server, as zink over lavapipe does not.
// - GEOCENTRIC_FRAME_LOG names a file that gets a line for every swap: the wall clock in
//   nanoseconds, then the first probe pixel as "R G B" when there is a probe, for the benchmarks.
// It also retries a refused X connection (display_retry.cpp), as the GL test programs do, and
// keeps the GL driver loaded to the end, so that LeakSanitizer can name the driver's own
// memory when the sanitizer build of the program exits.

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "keep_driver_loaded.h"

namespace {

std::atomic<std::uint64_t>* mapCounter() {
    const char* path = std::getenv("GEOCENTRIC_FRAME_COUNTER");
    if (path == nullptr) return nullptr;
    const int file = open(path, O_RDWR);
    if (file < 0) return nullptr;
    void* counter =
        mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    return counter == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*>(counter);
}

void recordRenderer() {
    const char* path = std::getenv("GEOCENTRIC_RENDERER_FILE");
    if (path == nullptr) return;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::fprintf(file, "%s\n", renderer != nullptr ? renderer : "");
    std::fclose(file);
}

struct Probe {
    std::vector<std::pair<int, int>> points;
    int file = -1;
};

Probe openProbe() {
    Probe probe;
    const char* where = std::getenv("GEOCENTRIC_PROBE");
    const char* path = std::getenv("GEOCENTRIC_PROBE_FILE");
    if (where == nullptr || path == nullptr) return probe;
    int x = 0;
    int y = 0;
    int used = 0;
    while (std::sscanf(where, "%d %d%n", &x, &y, &used) == 2) {
        probe.points.emplace_back(x, y);
        where += used;
    }
    if (!probe.points.empty())
        probe.file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return probe;
}

// Rewritten in place at a fixed width, so a reader never sees a mix of two frames' lines. Returns
// the lines.
std::string recordProbe(const Probe& probe) {
    if (probe.file < 0) return {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::string lines;
    for (const auto& [x, y] : probe.points) {
        unsigned char rgb[3] = {0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        char line[16];
        std::snprintf(line, sizeof line, "%3d %3d %3d\n", rgb[0], rgb[1], rgb[2]);
        lines += line;
    }
    // A probe that cannot be written shows as a stale one in the test; nothing to do here.
    const ssize_t written = pwrite(probe.file, lines.data(), lines.size(), 0);
    (void)written;
    return lines;
}

std::FILE* openFrameLog() {
    const char* path = std::getenv("GEOCENTRIC_FRAME_LOG");
    return path == nullptr ? nullptr : std::fopen(path, "we");
}

// The frame's time, then the first probe line the frame's probe read (PROBED).
void logFrame(std::FILE* log, const std::string& probed) {
    if (log == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(log, "%lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                 probed.substr(0, probed.find('\n')).c_str());
    std::fflush(log);
}

}  // namespace

extern "C" void glXSwapBuffers(Display* dpy,
                               GLXDrawable drawable) {  // parameters named as in glx.h
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static std::atomic<std::uint64_t>* const frames = mapCounter();
    static const Probe probe = openProbe();
    static const bool firstSwapSeen = (recordRenderer(), keepGraphicsDriverLoaded(), true);
    (void)firstSwapSeen;
    static std::FILE* const log = openFrameLog();
    logFrame(log, recordProbe(probe));
    next(dpy, drawable);
    if (frames != nullptr) frames->fetch_add(1);
}

// A program can end before its first frame with its context already made, as a screen saver whose
// window is missing does; the driver is kept loaded from the first context made current.
extern "C" Bool glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read,
                                      GLXContext ctx) {  // parameters named as in glx.h
    using MakeCurrent = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);
    static const auto next =
        reinterpret_cast<MakeCurrent>(dlsym(RTLD_NEXT, "glXMakeContextCurrent"));
    const Bool made = next(dpy, draw, read, ctx);
    static const bool kept = made != False && (keepGraphicsDriverLoaded(), true);
    (void)kept;
    return made;
}
