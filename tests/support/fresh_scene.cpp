// A fresh scene between tests in one process: the state record and the GL state as at start, no
// textures of either loader, and a wait until the file clock has passed the files' stamps, so that
// no test sees what the one before it loaded or wrote.

#include "fresh_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "file_stamp/file_stamp.h"
#include "reference_loader.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "scene_facts/scene_facts.h"
#include "scene_state/scene_state.h"

void startSceneAfresh() {
    releaseImageTextures();
    releaseEveryTimeTextures();
    sceneState = SceneState{};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    initScene();
}

GLuint loadTextureOnceLoaded(const char* path) {
    const GLuint shown = textureToShowOnceLoaded(path);
    glBindTexture(GL_TEXTURE_2D, shown);
    return shown;
}

bool letTheFileClockPass() {
    std::int64_t latest = 0;
    for (const char* file : IMAGE_FILES) {
        const FileStamp stamp = stampFile(file);
        latest = std::max({latest, stamp.modifiedNs, stamp.changedNs});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fileClockNs() <= latest) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
