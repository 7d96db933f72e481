// The scene as a screen saver, on X and on Windows: the same loop, with what differs between the
// systems behind the host window's seam.

#include "app/screen_saver.h"

#include <GL/freeglut.h>

#include <cstdlib>

#include "app/image_folder.h"
#include "app/window.h"
#include "desktop/host_window.h"
#include "messages/messages.h"
#include "platform/platform.h"
#include "render/texture_cache.h"

namespace {

// At a signal the last lines get a twentieth of a second: the frame thread may hold them up.
constexpr int STOP_LINES_MS = 50;

void finishLinesOnStop() {
    finishLinesWithin(STOP_LINES_MS);
}

// Often enough that the saver ends within a frame or two of its host's going, and follows a new
// screen size or a hidden host at once; a timer, since GLUT draws nothing while the window is
// hidden, and a hidden saver must still notice its host again.
constexpr unsigned int HOST_CHECK_MS = 50;

bool shownInHost = true;

void checkHost(int /*value*/) {
    // On Windows the saver ends itself, when its host goes or the pointer moves.
    const HostState host = followHostWindow();
    if (host == HostState::gone) std::exit(0);
    // Frames in a host nobody sees cost the machine for nothing: the window is hidden with its
    // host, and GLUT draws no frame in a hidden window until it shows again.
    const bool shown = host == HostState::shown;
    if (shown != shownInHost) {
        shownInHost = shown;
        if (shown) {
            glutShowWindow();
        } else {
            glutHideWindow();
        }
    }
    glutTimerFunc(HOST_CHECK_MS, checkHost, 0);
}

}  // namespace

void runScreenSaver(int* argc, char** argv, const LaunchOptions& options) {
    // xscreensaver sends SIGTERM and does not wait: the program must go by itself, at once,
    // whatever holds up its frames.
    endOnStopSignals(finishLinesOnStop);
    // Its lines go to a session's log for as long as the screen is saved.
    reportFailedLoads(FailureReports::oncePerChange);
    createScreenSaverWindow(argc, argv, options.hostWindow);
    applySceneOptions(options);
    if (!enterImageFolder(options.imageFolder, DefaultImages::installed)) std::exit(1);
    glutTimerFunc(HOST_CHECK_MS, checkHost, 0);
    glutMainLoop();
    std::exit(0);
}
