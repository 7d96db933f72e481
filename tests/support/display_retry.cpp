// Linked into the GL test programs, and into the frame counter that the program tests preload
// into the real program, this XOpenDisplay stands in front of Xlib's, for GLUT's call too (the
// test programs export it). Now and then, with many clients connecting at once, the virtual X
// server closes a new connection before its set-up (seen with Xvfb 21.1 at well under 1% of
// connections), and GLUT ends the process at the first failure; this tries again for up to ten
// seconds.

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

extern "C" Display* XOpenDisplay(const char* name) {  // NOLINT(readability-identifier-naming)
    using Open = Display* (*)(const char*);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        Display* display = next(name);
        if (display != nullptr || std::chrono::steady_clock::now() > deadline) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
