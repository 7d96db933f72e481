// The key controls: speeds and zoom, and the message for every other key.

#include "app/keys.h"

#include <GL/freeglut.h>

#include "messages/messages.h"
#include "scene_state/scene_state.h"

namespace {

constexpr double SPEED_STEP = 0.1;
constexpr float SPEED_LIMIT = 10.0F;
constexpr double ZOOM_STEP = 0.1;

// The limit is tested before the step, so the last step may carry a speed just past it. The step
// is taken in double precision and the result stored back in single precision.
void speedUp(float& speed) {
    if (speed < SPEED_LIMIT) speed = static_cast<float>(speed + SPEED_STEP);
}

void slowDown(float& speed) {
    if (speed > -SPEED_LIMIT) speed = static_cast<float>(speed - SPEED_STEP);
}

void reportIdleKey(int code) {
    writeLine(StandardStream::output, "Pressing %d doesn't do anything.\n", code);
}

}  // namespace

void handleKey(unsigned char key, int /*x*/, int /*y*/) {
    switch (key) {
        case 'a':
            speedUp(sceneState.xyRotationSpeed);
            break;
        case 's':
            slowDown(sceneState.xyRotationSpeed);
            break;
        case 'd':
            speedUp(sceneState.zRotationSpeed);
            break;
        case 'f':
            slowDown(sceneState.zRotationSpeed);
            break;
        default:
            reportIdleKey(key);
    }
}

void handleSpecialKey(int key, int /*x*/, int /*y*/) {
    switch (key) {
        case GLUT_KEY_UP:
            sceneState.zoom += ZOOM_STEP;
            break;
        case GLUT_KEY_DOWN:
            sceneState.zoom -= ZOOM_STEP;
            break;
        default:
            reportIdleKey(key);
    }
}
