// The loader as the program would be without its cache: every file read four times a frame into
// the shared names 1 to 4. The caching loader must give the same pictures and messages; the
// benchmarks measure it as the baseline.

#include "reference_loader.h"

#include <GL/glu.h>

#include "image/ppm.h"

namespace {
constexpr GLuint FIRST_NAME = 1;
constexpr GLuint LAST_NAME = 4;
}  // namespace

GLuint loadTextureEveryTime(const char* path) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_2D);
    for (GLuint name = FIRST_NAME; name <= LAST_NAME; ++name) {
        glBindTexture(GL_TEXTURE_2D, name);
        int width = 0;
        int height = 0;
        const PixelBuffer pixels = readPpm(path, &width, &height);
        if (pixels) {
            gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE,
                              pixels.get());
        }
    }
    glDisable(GL_TEXTURE_2D);
    return FIRST_NAME;
}

void releaseEveryTimeTextures() {
    const GLuint names[] = {1, 2, 3, 4};
    glDeleteTextures(4, names);
}
