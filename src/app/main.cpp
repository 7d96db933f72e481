// The entry point: the instructions, the window and GLUT's event loop.

#include <GL/freeglut.h>

#include <cstdlib>

#include "app/image_folder.h"
#include "app/window.h"
#include "messages/messages.h"
#include "messages/standard_streams.h"

int main(int argc, char** argv) {
    // First of all, before GLUT or Xlib open a connection on a closed descriptor's number.
    prepareStandardStreams();
    // GLUT ends the program with exit() when the window closes.
    std::atexit(finishLines);
    writeLine(StandardStream::output,
              "a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\n");
    writeLine(StandardStream::output,
              "The up arrow zooms in, the down arrow zooms out. Enjoy!\n\n");

    // The display is opened before the working folder may change, so that relative paths in the
    // environment, such as XAUTHORITY's, still name what they named at start.
    createSceneWindow(&argc, argv);
    useInstalledImagesWhenNoneHere();
    glutMainLoop();
    return 0;
}
