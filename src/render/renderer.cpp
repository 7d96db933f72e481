// The scene: set-up, drawing a frame with the images loaded into textures, and advancing the
// angles.

#include "render/renderer.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "messages/messages.h"
#include "render/texture_cache.h"
#include "scene_facts/scene_facts.h"
#include "scene_state/scene_state.h"
#include "sun/sun.h"

namespace {

constexpr float FULL_TURN = 360.0F;
// The Sun's strength on the halo: at full strength the halo, added over the day side, turns it
// white.
constexpr GLfloat SUNLIGHT = 0.35F;

FrameCopier frameCopier = nullptr;
std::chrono::microseconds frameDelay{0};

void askForTheNextFrame(int /*value*/) {
    glutPostRedisplay();
}

// The live Earth's: how its moment is had, and from when a time-lapse runs; none without the Sun.
std::optional<SunSettings> sunSettings;
std::int64_t sunStartMoment = 0;
std::chrono::steady_clock::time_point sunStartedAt;
// The Sun's moment of the frame being drawn, taken once at its start, so that the earth's blend
// and the light agree even across a minute's turn.
std::int64_t frameSunMoment = 0;

// The Sun's moment of this frame. The clock's time, or a time-lapse's, is taken a whole minute at
// a time, or ten times a second at the most, so that the earth is blended about once a minute at
// the real pace; a clock that jumps, or a machine that resumes, gets its new day at once.
std::int64_t sunMoment(const SunSettings& settings) {
    if (settings.timeLapse <= 0.0 && settings.moment) return *settings.moment;
    std::int64_t moment = std::time(nullptr);
    double step = 60.0;
    if (settings.timeLapse > 0.0) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sunStartedAt).count();
        moment = sunStartMoment + static_cast<std::int64_t>(elapsed * settings.timeLapse);
        step = std::max(step, settings.timeLapse / 10.0);
    }
    const auto whole = static_cast<std::int64_t>(step);
    return moment - ((moment % whole) + whole) % whole;
}

// Light 0 as the Sun at the moment, under the identity model-view matrix: a distant light from its
// direction over the face, at a third of full strength, and nothing of the ambient light that would
// lay a haze over the night side.
void aimTheSun(std::int64_t moment) {
    const std::array<double, 3> sun =
        directionSeenFrom(facingShown(EARTH_IMAGE), subsolarPoint(static_cast<double>(moment)));
    const GLfloat position[] = {static_cast<GLfloat>(sun[0]), static_cast<GLfloat>(sun[1]),
                                static_cast<GLfloat>(sun[2]), 0.0F};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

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

void blackWhereNoImage() {
    static const GLubyte BLACK[3] = {0, 0, 0};
    for (const GLuint name : {0U, sceneState.earthTexture}) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, BLACK);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint loadTexture(const char* path) {
    const GLuint shown = sunSettings && std::strcmp(path, EARTH_IMAGE) == 0
                             ? dayAndNightToShow(path, NIGHT_IMAGE, frameSunMoment)
                             : textureToShow(path);
    glBindTexture(GL_TEXTURE_2D, shown);
    return shown;
}

void drawFrameWith(TextureLoader load) {
    if (sunSettings) frameSunMoment = sunMoment(*sunSettings);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The earth wears the image loaded last; until anything loads, the name made at set-up, which
    // holds no image.
    const GLuint loaded = load(EARTH_IMAGE);
    if (loaded != 0) sceneState.earthTexture = loaded;
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, sceneState.earthTexture);
    glLoadIdentity();
    if (sunSettings) aimTheSun(frameSunMoment);
    glTranslatef(0.0F, 0.0F, static_cast<GLfloat>(sceneState.zoom));

    // The live Earth's image is its own light: the Sun lights the halo alone.
    if (sunSettings) glDisable(GL_LIGHTING);
    drawEarth();
    if (sunSettings) glEnable(GL_LIGHTING);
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

void showTheSun(const SunSettings& settings) {
    sunSettings = settings;
    sunStartMoment = settings.moment.value_or(std::time(nullptr));
    sunStartedAt = std::chrono::steady_clock::now();
    const GLfloat none[] = {0.0F, 0.0F, 0.0F, 1.0F};
    const GLfloat sunlight[] = {SUNLIGHT, SUNLIGHT, SUNLIGHT, 1.0F};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, sunlight);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0F);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0.0F);
}

void copyEachFrameWith(FrameCopier copier) {
    frameCopier = copier;
}

void spaceFramesBy(long microseconds) {
    frameDelay = std::chrono::microseconds(microseconds);
}

void displayFrame() {
    const auto started = std::chrono::steady_clock::now();
    writePendingLines();
    drawFrame();
    if (frameCopier != nullptr) frameCopier();
    advanceAnimation();
    glutSwapBuffers();
    const auto left = started + frameDelay - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        glutPostRedisplay();
        return;
    }
    // GLUT's timers count whole milliseconds: rounded up, the delay is never cut short.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    glutTimerFunc(static_cast<unsigned>(milliseconds), askForTheNextFrame, 0);
}
