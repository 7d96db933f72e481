// The scene: set-up, loading the images into textures, drawing a frame and advancing the angles.

#include "renderer.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_stamp.h"
#include "messages.h"
#include "platform.h"
#include "ppm.h"
#include "scene_facts.h"
#include "scene_state.h"

namespace {

// A file that cannot be read is tried this many times per load, each try reporting why.
constexpr int READ_ATTEMPTS = 4;

constexpr float FULL_TURN = 360.0F;

using Clock = std::chrono::steady_clock;
// A build that failed costs a whole read and a failed build when tried again; once every two
// seconds keeps that off almost every frame and still brings the image back soon after memory
// is free again.
constexpr auto BUILD_RETRY_INTERVAL = std::chrono::seconds(2);

// Sphere-mapped, so its image follows the view, not the box. Lit and textured with whatever is
// bound.
void drawEarth() {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    glutSolidSphere(EARTH_RADIUS, SPHERE_SLICES, SPHERE_STACKS);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

// A slightly larger lit sphere added over the earth. Blending starts here and stays on: from the
// halo on, every layer adds the square of its colour to what lies below.
void drawHalo() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_ONE);
    glutSolidSphere(HALO_RADIUS, SPHERE_SLICES, SPHERE_STACKS);
}

void drawBackdrop() {
    constexpr GLfloat h = BACKDROP_HALF_SIZE;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0F, 0.0F);
    glVertex3f(-h, -h, h);
    glTexCoord2f(0.0F, 1.0F);
    glVertex3f(-h, h, h);
    glTexCoord2f(1.0F, 1.0F);
    glVertex3f(h, h, h);
    glTexCoord2f(1.0F, 0.0F);
    glVertex3f(h, -h, h);
    glEnd();
}

// The box under the current angles, turned on top of the translation by the zoom.
void drawStarBox() {
    glEnable(GL_TEXTURE_2D);
    glRotatef(sceneState.xAngle, 1.0F, 0.0F, 0.0F);
    glRotatef(sceneState.yAngle, 0.0F, 1.0F, 0.0F);
    glRotatef(sceneState.zAngle, 0.0F, 0.0F, 1.0F);

    constexpr GLfloat b = BOX_HALF_SIZE;
    // Each face's corners, in the order of the texture coordinates (0,0), (0,1), (1,1), (1,0).
    static const GLfloat faces[6][4][3] = {
        {{-b, -b, b}, {-b, b, b}, {b, b, b}, {b, -b, b}},
        {{-b, -b, -b}, {-b, b, -b}, {b, b, -b}, {b, -b, -b}},
        {{-b, -b, -b}, {-b, -b, b}, {b, -b, b}, {b, -b, -b}},
        {{-b, b, -b}, {-b, b, b}, {b, b, b}, {b, b, -b}},
        {{-b, -b, -b}, {-b, -b, b}, {-b, b, b}, {-b, b, -b}},
        {{b, -b, -b}, {b, -b, b}, {b, b, b}, {b, b, -b}},
    };
    static const GLfloat cornerTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    glBegin(GL_QUADS);
    for (const auto& face : faces) {
        for (int corner = 0; corner < 4; ++corner) {
            glTexCoord2fv(cornerTexCoords[corner]);
            glVertex3fv(face[corner]);
        }
    }
    glEnd();
    glFlush();
    glDisable(GL_TEXTURE_2D);
}

// One image file and the texture holding what was last read from it.
struct ImageTexture {
    std::string path;
    GLuint name = 0;  // made at the first successful read
    ReadRecord lastRead;
    int width = 0;  // the size of the image the texture holds
    int height = 0;
    // After a build GL could not make (out of memory): when to try again, unless the file
    // changes first.
    std::optional<Clock::time_point> retryBuildAt;
};

// The renderer's memory of its files, beside the scene state: which texture holds each file's
// image, and which of them was loaded last (the one a layer shows when its own file fails).
std::vector<ImageTexture> imageTextures;
GLuint lastLoadedTexture = 0;

ImageTexture& imageTextureFor(const char* path) {
    for (ImageTexture& image : imageTextures) {
        if (image.path == path) return image;
    }
    imageTextures.emplace_back();
    imageTextures.back().path = path;
    return imageTextures.back();
}

// Deletes the file's texture; a layer that showed it shows nothing until the next load.
void deleteTexture(ImageTexture& image) {
    if (lastLoadedTexture == image.name) lastLoadedTexture = 0;
    glDeleteTextures(1, &image.name);
    image.name = 0;
}

// Builds the bound texture's mipmap chain from the pixels. When GL or GLU cannot (out of memory,
// most likely), says so in the reader's form and returns false.
bool buildMipmaps(const char* path, int width, int height, const unsigned char* pixels) {
    // Errors of earlier calls are not this build's.
    for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
    }
    const GLint gluError =
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    const GLenum glError = glGetError();
    if (gluError == 0 && glError == GL_NO_ERROR) return true;
    const GLenum error = gluError != 0 ? static_cast<GLenum>(gluError) : glError;
    const bool outOfMemory = error == GL_OUT_OF_MEMORY || error == GLU_OUT_OF_MEMORY;
    writeLine(
        StandardStream::error, "%s: %s\n", path,
        outOfMemory ? std::strerror(ENOMEM) : reinterpret_cast<const char*>(gluErrorString(error)));
    return false;
}

// Reads the file into its texture. Returns false, leaving the texture alone, when every attempt
// fails.
bool readIntoTexture(ImageTexture& image, const FileStamp& before) {
    const ReadRecord previous = image.lastRead;
    const std::int64_t startedNs = fileClockNs();
    int width = 0;
    int height = 0;
    bool whole = false;
    PixelBuffer pixels;
    for (int attempt = 0; attempt < READ_ATTEMPTS && !pixels; ++attempt) {
        pixels = readPpm(image.path.c_str(), &width, &height, &whole);
    }
    const ReadOutcome outcome = !pixels ? ReadOutcome::failed
                                : whole ? ReadOutcome::whole
                                        : ReadOutcome::partial;
    image.lastRead = recordRead(before, stampFile(image.path.c_str()), startedNs, outcome);
    if (!pixels) return false;
    // A short file read again unchanged gives the pixels its texture holds already; building
    // them again would cost every frame what a huge header over a few bytes costs once.
    if (unchangedSince(previous, before) && image.lastRead.steady) return true;
    // An image of another size gets a texture object of its own: built over the old one, its
    // chain would leave the old one's deeper levels in place, and with them, in Mesa, the memory of
    // the whole old chain.
    if (image.name != 0 && (width != image.width || height != image.height)) deleteTexture(image);
    if (image.name == 0) glGenTextures(1, &image.name);
    glBindTexture(GL_TEXTURE_2D, image.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (buildMipmaps(image.path.c_str(), width, height, pixels.get())) {
        image.width = width;
        image.height = height;
        image.retryBuildAt.reset();
        return true;
    }
    // What a failed build left in the texture is no picture: the layer shows the image loaded
    // last instead, and the file is read again later as if its read had failed.
    deleteTexture(image);
    image.lastRead.outcome = ReadOutcome::failed;
    image.retryBuildAt = Clock::now() + BUILD_RETRY_INTERVAL;
    return false;
}

// A failed build waits for its retry time unless the file has changed since.
bool waitingToRetryBuild(const ImageTexture& image, const FileStamp& now) {
    return image.retryBuildAt && now == image.lastRead.stamp && Clock::now() < *image.retryBuildAt;
}

}  // namespace

void initScene() {
    glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &sceneState.earthTexture);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);

    const GLfloat ambient[] = {0.1F, 0.1F, 0.1F, 1.0F};
    const GLfloat diffuse[] = {1.0F, 1.0F, 1.0F, 1.0F};
    // w = 0.9 makes a positional light at (1.75, 1.75, 2.0) / 0.9; given under the identity
    // model-view matrix, so it stays fixed relative to the eye.
    const GLfloat position[] = {1.75F, 1.75F, 2.0F, 0.9F};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60.0F);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 75.0F);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
}

GLuint loadTexture(const char* path) {
    ImageTexture& image = imageTextureFor(path);
    const FileStamp stamp = stampFile(path);
    if (waitingToRetryBuild(image, stamp)) {
        // Shown like a file that cannot be read, without trying it yet.
    } else if (!needsReading(image.lastRead, stamp) || readIntoTexture(image, stamp)) {
        lastLoadedTexture = image.name;
    }
    glBindTexture(GL_TEXTURE_2D, lastLoadedTexture);
    return lastLoadedTexture;
}

void releaseTextures() {
    for (const ImageTexture& image : imageTextures) {
        if (image.name != 0) glDeleteTextures(1, &image.name);
    }
    imageTextures.clear();
    lastLoadedTexture = 0;
}

void drawFrameWith(TextureLoader load) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The earth wears the image loaded last; until anything loads, the name made at set-up, which
    // holds no image.
    const GLuint loaded = load(EARTH_IMAGE);
    if (loaded != 0) sceneState.earthTexture = loaded;
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, sceneState.earthTexture);
    glLoadIdentity();
    glTranslatef(0.0F, 0.0F, static_cast<GLfloat>(sceneState.zoom));

    drawEarth();
    drawHalo();
    glDisable(GL_LIGHTING);

    // Backdrop: carries whatever image the load left bound.
    glPushMatrix();
    load(SPACE_IMAGE);
    glTranslatef(0.0F, 0.0F, BACKDROP_DISTANCE);
    glEnable(GL_TEXTURE_2D);
    drawBackdrop();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();

    load(STAR_IMAGE);
    drawStarBox();

    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}

void drawFrame() {
    drawFrameWith(loadTexture);
}

// Each angle is folded back into one turn after its step: the box shows the same rotation, and a
// step of 0.1 keeps its size however long the program runs, where an angle left to grow would be
// rounded to a coarser and coarser grid until the steps vanish (at 2^21 degrees for 0.1).
void advanceAnimation() {
    sceneState.yAngle = std::fmod(sceneState.yAngle + sceneState.xyRotationSpeed, FULL_TURN);
    sceneState.xAngle = sceneState.yAngle;
    sceneState.zAngle = std::fmod(sceneState.zAngle + sceneState.zRotationSpeed, FULL_TURN);
}

void displayFrame() {
    drawFrame();
    advanceAnimation();
    glutSwapBuffers();
    glutPostRedisplay();
}
