// The entry point of geocentric.scr, Windows' screen saver: the scene over the whole screen, in
// the settings' preview, or a box for the settings, as Windows asks.

#include <cstdlib>

#include "app/options.h"
#include "app/screen_saver.h"
#include "desktop/host_window.h"
#include "messages/messages.h"
#include "messages/standard_streams.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    std::atexit(finishLines);
    nameProgramInUtf8(argv);

    const LaunchOptions options = readScreenSaverArguments(argc, argv);
    switch (options.action) {
        case LaunchAction::screenSaver: {
            // Windows' options are the saver's own: GLUT gets none of them.
            int glutArgc = 1;
            runScreenSaver(&glutArgc, argv, options);
        }
        case LaunchAction::settings:
            sayThereIsNothingToSet(options.hostWindow);
            return 0;
        default:
            writeLine(StandardStream::error, "geocentric.scr: %s\n", options.problem.c_str());
            return 2;
    }
}
