// The scene: set-up, drawing a frame with the images loaded into textures, and advancing the
// angles.

#include "render/renderer.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "messages/messages.h"
#include "render/texture_cache.h"
#include "scene_facts/scene_facts.h"
#include "scene_state/scene_state.h"

namespace {

constexpr float FULL_TURN = 360.0F;

FrameCopier frameCopier = nullptr;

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

// 1 but where a screen saver's wide screen needs the backdrop larger.
GLfloat backdropScale = 1.0F;

void drawBackdrop() {
    const GLfloat h = BACKDROP_HALF_SIZE * backdropScale;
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
    const GLuint shown = textureToShow(path);
    glBindTexture(GL_TEXTURE_2D, shown);
    return shown;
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

void coverAspectWithBackdrop(double aspect) {
    // The backdrop's plane lies at z = half-size in its frame, which is moved by its distance on
    // top of the zoom; a screen saver's zoom stays the initial one.
    const double eyeDistance = -(INITIAL_ZOOM + BACKDROP_DISTANCE + BACKDROP_HALF_SIZE);
    const double halfWidthSeen =
        std::tan(FIELD_OF_VIEW_DEGREES / 2.0 * std::acos(-1.0) / 180.0) * eyeDistance * aspect;
    // A hundredth more, so that rounding leaves no column of the edge uncovered.
    const double needed = halfWidthSeen * 1.01 / BACKDROP_HALF_SIZE;
    backdropScale = static_cast<GLfloat>(std::max(1.0, needed));
}

// Each angle is folded back into one turn after its step: the box shows the same rotation, and a
// step of 0.1 keeps its size however long the program runs, where an angle left to grow would be
// rounded to a coarser and coarser grid until the steps vanish (at 2^21 degrees for 0.1).
void advanceAnimation() {
    sceneState.yAngle = std::fmod(sceneState.yAngle + sceneState.xyRotationSpeed, FULL_TURN);
    sceneState.xAngle = sceneState.yAngle;
    sceneState.zAngle = std::fmod(sceneState.zAngle + sceneState.zRotationSpeed, FULL_TURN);
}

void copyEachFrameWith(FrameCopier copier) {
    frameCopier = copier;
}

void displayFrame() {
    writePendingLines();
    drawFrame();
    if (frameCopier != nullptr) frameCopier();
    advanceAnimation();
    glutSwapBuffers();
    glutPostRedisplay();
}
