// Opening the scene's window and fixing its projection.

#include "app/window.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/keys.h"
#include "desktop/window_label.h"
#include "render/renderer.h"
#include "scene_facts/scene_facts.h"

void createSceneWindow(int* argc, char** argv) {
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(WINDOW_SIZE, WINDOW_SIZE);
    labelSceneWindowWhenMapped();
    glutCreateWindow(WINDOW_TITLE);
    glutDisplayFunc(displayFrame);
    initScene();

    // The projection is still the identity here, so the perspective is multiplied straight in.
    // No reshape callback: GLUT keeps the viewport equal to the window and the aspect stays 1.
    glMatrixMode(GL_PROJECTION);
    gluPerspective(FIELD_OF_VIEW_DEGREES, 1.0, NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);

    glutKeyboardFunc(handleKey);
    glutSpecialFunc(handleSpecialKey);
}
