// Preloaded into the real program by the soak test: counts the frames it shows (its buffer swaps)
// in an 8-byte file named by GEOCENTRIC_FRAME_COUNTER, which the test maps to watch them.

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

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

}  // namespace

extern "C" void glXSwapBuffers(Display* dpy,
                               GLXDrawable drawable) {  // parameters named as in glx.h
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static std::atomic<std::uint64_t>* const frames = mapCounter();
    next(dpy, drawable);
    if (frames != nullptr) frames->fetch_add(1);
}
