// The one SceneState of the run.

#include "scene_state/scene_state.h"

SceneState sceneState;
