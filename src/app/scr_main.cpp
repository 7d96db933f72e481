// The entry point of geocentric.scr, Windows' screen saver: the scene over the whole screen, in
// the settings' preview, or the settings dialog, as Windows asks.

#include <cstdlib>

#include "app/options.h"
#include "app/screen_saver.h"
#include "desktop/host_window.h"
#include "desktop/saver_settings.h"
#include "messages/messages.h"
#include "messages/standard_streams.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    prepareStandardStreams();
    std::atexit(finishLines);
    nameProgramInUtf8(argv);

    LaunchOptions options = readScreenSaverArguments(argc, argv);
    switch (options.action) {
        case LaunchAction::screenSaver: {
            // The user's settings stand for the options the window would take.
            const SaverSettings settings = storedSaverSettings();
            options.sun = settings.sun;
            options.frameDelayMicroseconds = settings.frameDelayMicroseconds;
            // Windows' options are the saver's own: GLUT gets none of them.
            int glutArgc = 1;
            runScreenSaver(&glutArgc, argv, options);
        }
        case LaunchAction::settings:
            editSaverSettings(options.hostWindow);
            return 0;
        default:
            writeLine(StandardStream::error, "geocentric.scr: %s\n", options.problem.c_str());
            return 2;
    }
}
