// The key controls: speeds and zoom, and the message for every other key.

#include "app/keys.h"

#include <GL/freeglut.h>

#include "messages/messages.h"
#include "scene_facts/controls.h"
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

static_assert(KEY_CODE_UP == GLUT_KEY_UP && KEY_CODE_DOWN == GLUT_KEY_DOWN);

void act(KeyAction action) {
    switch (action) {
        case KeyAction::fasterXy:
            speedUp(sceneState.xyRotationSpeed);
            break;
        case KeyAction::slowerXy:
            slowDown(sceneState.xyRotationSpeed);
            break;
        case KeyAction::fasterZ:
            speedUp(sceneState.zRotationSpeed);
            break;
        case KeyAction::slowerZ:
            slowDown(sceneState.zRotationSpeed);
            break;
        case KeyAction::nearer:
            sceneState.zoom += ZOOM_STEP;
            break;
        case KeyAction::farther:
            sceneState.zoom -= ZOOM_STEP;
            break;
    }
}

void press(int code, bool special) {
    for (const KeyControl& key : KEY_CONTROLS) {
        if (key.code == code && key.special == special) {
            act(key.action);
            return;
        }
    }
    reportIdleKey(code);
}

}  // namespace

void handleKey(unsigned char key, int /*x*/, int /*y*/) {
    press(key, false);
}

void handleSpecialKey(int key, int /*x*/, int /*y*/) {
    press(key, true);
}
