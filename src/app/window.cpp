// Opening the scene's window and fixing its projection.

#include "app/window.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/keys.h"
#include "desktop/host_window.h"
#include "desktop/window_label.h"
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

// A screen fills with the scene undistorted, whatever its shape: the globe stays round, and the
// backdrop reaches the sides of the widest screens.
void fitProjection(int width, int height) {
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
    copyEachFrameWith(finishWindowInHost());
    glutReshapeFunc(fitProjection);
}
