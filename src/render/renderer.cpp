#include "renderer.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "ppm.h"
#include "scene_state.h"

namespace {

constexpr const char* EARTH_IMAGE = "earth32.ppm";
constexpr const char* SPACE_IMAGE = "urspace.ppm";
constexpr const char* STAR_IMAGE = "stars512r.ppm";

constexpr GLuint FIRST_TEXTURE_NAME = 1;
constexpr GLuint LAST_TEXTURE_NAME = 4;

constexpr GLdouble EARTH_RADIUS = 1.9;
constexpr GLdouble HALO_RADIUS = 1.95;
constexpr GLint SPHERE_SLICES = 50;
constexpr GLint SPHERE_STACKS = 50;

constexpr GLfloat BACKDROP_DISTANCE = -120.0F;
constexpr GLfloat BACKDROP_HALF_SIZE = 70.0F;
constexpr GLfloat BOX_HALF_SIZE = 12.0F;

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

void loadTexture(const char* path) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_2D);
    for (GLuint name = FIRST_TEXTURE_NAME; name <= LAST_TEXTURE_NAME; ++name) {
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
}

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

void drawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadTexture(EARTH_IMAGE);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, sceneState.earthTexture);
    glLoadIdentity();
    glTranslatef(0.0F, 0.0F, static_cast<GLfloat>(sceneState.zoom));

    // Earth: sphere-mapped, so its image follows the view, not the box.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    glutSolidSphere(EARTH_RADIUS, SPHERE_SLICES, SPHERE_STACKS);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);

    // Halo, and from here on every layer adds the square of its colour to what lies below.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_ONE);
    glutSolidSphere(HALO_RADIUS, SPHERE_SLICES, SPHERE_STACKS);

    glDisable(GL_LIGHTING);

    // Backdrop: carries whatever image the load left bound.
    glPushMatrix();
    loadTexture(SPACE_IMAGE);
    glTranslatef(0.0F, 0.0F, BACKDROP_DISTANCE);
    glEnable(GL_TEXTURE_2D);
    drawBackdrop();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();

    loadTexture(STAR_IMAGE);
    drawStarBox();

    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}

void advanceAnimation() {
    sceneState.yAngle = sceneState.yAngle + sceneState.xyRotationSpeed;
    sceneState.xAngle = sceneState.yAngle;
    sceneState.zAngle = sceneState.zAngle + sceneState.zRotationSpeed;
}

void displayFrame() {
    drawFrame();
    advanceAnimation();
    glutSwapBuffers();
    glutPostRedisplay();
}
