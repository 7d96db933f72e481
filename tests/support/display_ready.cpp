/*
 * Polls the X server with throwaway connections until one opens or time runs out.
 */
#include "display_ready.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

bool waitForTheDisplay() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        Display* display = XOpenDisplay(nullptr);
        if (display != nullptr) {
            XCloseDisplay(display);
            return true;
        }
        // Tested only after a failed attempt, so at least one is made.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
