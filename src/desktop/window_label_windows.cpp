// On Windows the desktop takes a window's icon from the program's resources, which freeglut
// loads for every window it makes; there is no class to tell.

#include "desktop/window_label.h"

void labelSceneWindowWhenMapped() {}
