// The scene as a screen saver, on X and on Windows: the same loop, with what differs between the
// systems behind the host window's seam.

#include "app/screen_saver.h"

#include <GL/freeglut.h>

#include <csignal>
#include <cstdlib>

#include "app/image_folder.h"
#include "app/window.h"
#include "desktop/host_window.h"

namespace {

volatile std::sig_atomic_t stopAsked = 0;

void askToStop(int /*signal*/) {
    stopAsked = 1;
}

// Often enough that the saver ends within a frame or two of being told, and follows a new screen
// size at once; a timer, since GLUT draws nothing while the window is hidden, and a hidden saver
// must still end.
constexpr unsigned int HOST_CHECK_MS = 50;

void checkHost(int /*value*/) {
    // xscreensaver sends SIGTERM and does not wait: the program must go by itself, cleanly. On
    // Windows the saver ends itself, when its host goes or the pointer moves.
    if (stopAsked != 0 || !followHostWindow()) std::exit(0);
    glutTimerFunc(HOST_CHECK_MS, checkHost, 0);
}

}  // namespace

void runScreenSaver(int* argc, char** argv, const LaunchOptions& options) {
    std::signal(SIGTERM, askToStop);
    std::signal(SIGINT, askToStop);
    createScreenSaverWindow(argc, argv, options.hostWindow);
    if (!enterImageFolder(options.imageFolder, DefaultImages::installed)) std::exit(1);
    glutTimerFunc(HOST_CHECK_MS, checkHost, 0);
    glutMainLoop();
    std::exit(0);
}
