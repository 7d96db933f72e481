// The entry point: the instructions, the window and GLUT's event loop.

#include <GL/freeglut.h>

#include <cstdio>

#include "platform.h"
#include "window.h"

int main(int argc, char** argv) {
    // A user or a script may wait for these lines through a pipe; don't let them sit in a buffer.
    lineBufferStandardOutput();
    std::fputs("a increases xy rotation, s decreases. d increases z rotation, f decreases.\n\n",
               stdout);
    std::fputs("The up arrow zooms in, the down arrow zooms out. Enjoy!\n\n", stdout);

    createSceneWindow(&argc, argv);
    glutMainLoop();
    return 0;
}
