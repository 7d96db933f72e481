#include "fresh_scene.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>

#include "file_stamp.h"
#include "reference_loader.h"
#include "renderer.h"
#include "scene_state.h"

void startSceneAfresh() {
    releaseTextures();
    releaseEveryTimeTextures();
    sceneState = SceneState{};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    initScene();
}

void letTheFileClockPass() {
    std::int64_t latest = 0;
    for (const char* file : IMAGE_FILES) {
        const FileStamp stamp = stampFile(file);
        latest = std::max({latest, stamp.modifiedNs, stamp.changedNs});
    }
    while (fileClockNs() <= latest) usleep(1000);
}
