// The entry point: the program's own options, and then the scene in its window with the
// instructions, or as a screen saver.

#include <GL/freeglut.h>

#include <cstdlib>

#include "app/image_folder.h"
#include "app/options.h"
#include "app/screen_saver.h"
#include "app/window.h"
#include "messages/messages.h"
#include "messages/standard_streams.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // First of all, before GLUT or Xlib open a connection on a closed descriptor's number.
    prepareStandardStreams();
    // GLUT ends the program with exit() when the window closes.
    std::atexit(finishLines);
    nameProgramInUtf8(argv);

    const LaunchOptions options = readLaunchOptions(&argc, argv);
    switch (options.action) {
        case LaunchAction::help:
            writeLine(StandardStream::output, "%s", usageText());
            return 0;
        case LaunchAction::version:
            writeLine(StandardStream::output, "geocentric %s\n", GEOCENTRIC_VERSION);
            return 0;
        case LaunchAction::badUsage:
            writeLine(StandardStream::error, "geocentric: %s\nTry 'geocentric --help'.\n",
                      options.problem.c_str());
            return 2;
        case LaunchAction::screenSaver:
#if defined(_WIN32)
            // Windows' screen saver is geocentric.scr, which Windows starts with its own options.
            writeLine(StandardStream::error, "geocentric: --root and --window-id are for X\n");
            return 2;
#else
            runScreenSaver(&argc, argv, options);
#endif
        case LaunchAction::window:
        case LaunchAction::settings:  // asked of Windows' .scr alone
            break;
    }

    writeLine(StandardStream::output,
              "a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\n");
    writeLine(StandardStream::output,
              "The up arrow zooms in, the down arrow zooms out. Enjoy!\n\n");

    // The display is opened before the working folder may change, so that relative paths in the
    // environment, such as XAUTHORITY's, still name what they named at start.
    createSceneWindow(&argc, argv);
    applySceneOptions(options);
    if (!enterImageFolder(options.imageFolder, DefaultImages::hereFirst)) return 1;
    glutMainLoop();
    return 0;
}
