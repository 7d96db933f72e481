#include "fresh_scene.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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

void keepGraphicsDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* module, std::size_t, void*) {
            const std::string path = module->dlpi_name;
            if (path.find("/dri/") != std::string::npos) {
                // Only takes another reference, marked never to be unloaded.
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}
