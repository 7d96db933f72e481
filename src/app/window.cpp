// Opening the scene's window and fixing its projection.

#include "app/window.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/keys.h"
#include "desktop/host_window.h"
#include "desktop/window_label.h"
#include "messages/messages.h"
#include "render/renderer.h"
#include "scene_facts/scene_facts.h"

namespace {

void openScene(int* argc, char** argv) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(WINDOW_SIZE, WINDOW_SIZE);
}

void startScene() {
    glutCreateWindow(WINDOW_TITLE);
    glutDisplayFunc(displayFrame);
    initScene();
}

void setPerspective(double aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW_DEGREES, aspect, NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void createSceneWindow(int* argc, char** argv) {
    openScene(argc, argv);
    labelSceneWindowWhenMapped();
    startScene();
    // No reshape callback: GLUT keeps the viewport equal to the window and the aspect stays 1, so
    // a window made wider stretches the scene.
    setPerspective(1.0);
    glutKeyboardFunc(handleKey);
    glutSpecialFunc(handleSpecialKey);
}

namespace {

FrameCopier hostCopier = nullptr;
// Frames to go before the back buffer is looked at, at a new size: the first ones may still be
// drawn at the old one. Negative once looked at.
int framesBeforeLook = -1;
bool toldTooLarge = false;

// Whether the frame just drawn reached the back buffer's far corner. Past what the driver can
// allocate (Debian 12's llvmpipe and zink give up on a multisampled 11585 x 11585 window, 2 GiB of
// samples) frames come fast and show nothing, with no error, and a read of a pixel writes nothing.
// Read twice, into two colours, a pixel that is there comes back the same both times.
bool backBufferHeldTheFrame(int width, int height) {
    unsigned char first[4] = {1, 2, 3, 0};
    unsigned char second[4] = {254, 253, 252, 0};
    glReadPixels(width - 1, height - 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, first);
    glReadPixels(width - 1, height - 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, second);
    return first[0] == second[0] && first[1] == second[1] && first[2] == second[2];
}

// After each frame: the host's copy, and, once at each new size, whether the GL drew it at all,
// which a window far larger than a screen may be. Told once.
void afterSaverFrame() {
    if (hostCopier != nullptr) hostCopier();
    // Counts down to 0, the frame that looks, and on to -1, looked.
    if (framesBeforeLook < 0) return;
    if (framesBeforeLook-- > 0) return;
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (toldTooLarge || backBufferHeldTheFrame(width, height)) return;
    toldTooLarge = true;
    writeLine(
        StandardStream::error,
        "geocentric: the window is %d x %d, larger than this OpenGL draws: it shows nothing\n",
        width, height);
}

// A screen fills with the scene undistorted, whatever its shape: the globe stays round, and the
// backdrop reaches the sides of the widest screens.
void fitProjection(int width, int height) {
    framesBeforeLook = 3;
    glViewport(0, 0, width, height);
    if (width <= 0 || height <= 0) return;
    const double aspect = static_cast<double>(width) / height;
    setPerspective(aspect);
    coverAspectWithBackdrop(aspect);
}

}  // namespace

void createScreenSaverWindow(int* argc, char** argv, unsigned long host) {
    openScene(argc, argv);
    placeNextMappedWindowInHost(host);
    startScene();
    blackWhereNoImage();
    hostCopier = finishWindowInHost();
    copyEachFrameWith(afterSaverFrame);
    glutReshapeFunc(fitProjection);
}

void applySceneOptions(const LaunchOptions& options) {
    if (options.sun) showTheSun({options.sunMoment, options.timeLapse});
    spaceFramesBy(options.frameDelayMicroseconds);
}
