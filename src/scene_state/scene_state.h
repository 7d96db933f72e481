// SceneState, the one record of the animation's state.

#ifndef GEOCENTRIC_SCENE_STATE_H
#define GEOCENTRIC_SCENE_STATE_H

#include <GL/gl.h>

#include "scene_facts/scene_facts.h"

// The whole state of the animation. The key callbacks change the speeds and the zoom; the
// renderer advances the angles once per frame. Speeds and angles are single precision on purpose:
// their rounding is part of how the controls behave.
struct SceneState {
    float xyRotationSpeed = 0.1F;  // degrees per frame added to yAngle (and so to xAngle)
    float zRotationSpeed = 0.1F;   // degrees per frame added to zAngle
    double zoom = INITIAL_ZOOM;    // translation of the whole scene along z
    float xAngle = 0.0F;           // made equal to yAngle every frame
    float yAngle = 0.0F;
    float zAngle = 0.0F;
    // Bound for the earth: the name made at set-up until an image has loaded, then what each
    // frame's load of the earth image returns.
    GLuint earthTexture = 0;
};

// The one record, alive for the whole run.
extern SceneState sceneState;

#endif
