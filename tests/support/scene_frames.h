#ifndef GEOCENTRIC_SCENE_FRAMES_H
#define GEOCENTRIC_SCENE_FRAMES_H

// Real frames in a GLUT window (under Xvfb and llvmpipe in the test script), read back before the
// swap, and the images they are drawn from. Solid-colour images make the picture exact: the earth
// is its colour times the light, and the halo, the backdrop and the box each add the square of
// their colour.

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "colour.h"
#include "display_check.h"
#include "fresh_scene.h"
#ifndef _WIN32
#include "keep_driver_loaded.h"
#endif
#include "app/window.h"
#include "reference_loader.h"
#include "render/renderer.h"
#include "scene_facts/scene_facts.h"
#include "scene_facts/screen_geometry.h"
#include "scene_state/scene_state.h"
#include "test_files.h"

// Where the light does not reach (the lower left of the globe, away from the spot), a white
// surface shows only the light model's ambient 0.2: light 0's own ambient is scaled by its spot
// factor like the rest of its light, and that factor is nil there.
inline constexpr double AMBIENT = 0.2;
inline Rgb unlitEarth(Rgb texel) {
    return scaled(texel, AMBIENT);
}
inline const Rgb WHITE = grey(255);
inline const Rgb UNLIT_HALO = squared(grey(255 * AMBIENT));

inline const Rgb EARTH = {153, 0, 0};
inline const Rgb SPACE = {0, 153, 0};
inline const Rgb STARS = {0, 0, 153};

struct Frame {
    std::vector<unsigned char> pixels;
    [[nodiscard]] Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * WINDOW_SIZE + x) * 3;
        return {double(pixels[i]), double(pixels[i + 1]), double(pixels[i + 2])};
    }
};

inline ::testing::AssertionResult nearPixel(const Frame& frame, int x, int y, Rgb expected) {
    return nearColour(frame.at(x, y), expected) << " at pixel (" << x << ", " << y << ")";
}

// Writes a width × height image, the pixel at column c of file row r (texture t = 0 is row 0)
// being colourAt(c, r).
inline void writeImage(const char* path, int width, int height,
                       const std::function<Rgb(int, int)>& colourAt) {
    std::string bytes = ppmHeader(width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            for (double channel : colourAt(column, row)) bytes += static_cast<char>(channel);
        }
    }
    ASSERT_TRUE(writeFile(path, bytes)) << path;
}

inline void writeImage(const char* path, int size, const std::function<Rgb(int, int)>& colourAt) {
    writeImage(path, size, size, colourAt);
}

inline void writeSolidImage(const char* path, Rgb colour, int size = 8) {
    writeImage(path, size, [colour](int, int) { return colour; });
}

inline void writeSolidImage(const char* path, Rgb colour, int width, int height) {
    writeImage(path, width, height, [colour](int, int) { return colour; });
}

// An image in four colours by texture quadrant, to see which way round a layer shows it.
struct Quadrants {
    Rgb lowSLowT;
    Rgb highSLowT;
    Rgb lowSHighT;
    Rgb highSHighT;
};
inline constexpr int QUADRANT_IMAGE_SIZE = 64;
inline const Quadrants QUADRANTS = {{153, 0, 0}, {0, 153, 0}, {0, 0, 153}, {153, 153, 153}};

inline void writeQuadrantImage(const char* path) {
    writeImage(path, QUADRANT_IMAGE_SIZE, [](int column, int row) {
        const bool highS = column >= QUADRANT_IMAGE_SIZE / 2;
        const bool highT = row >= QUADRANT_IMAGE_SIZE / 2;
        if (highT) return highS ? QUADRANTS.highSHighT : QUADRANTS.lowSHighT;
        return highS ? QUADRANTS.highSLowT : QUADRANTS.lowSLowT;
    });
}

// The first texel of a texture's full-size image.
inline Rgb firstTexel(GLuint texture) {
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width == 0 || height == 0) return {-1, -1, -1};
    std::vector<unsigned char> texels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return {double(texels[0]), double(texels[1]), double(texels[2])};
}

// Ends GLUT when the tests are done, before the process exits. Left to the exit handler GLUT
// registers when it starts, the window and its context would be torn down after the static
// objects of the libraries loaded later (the driver's LLVM among them) are gone, and a driver that
// still has work to finish then, as zink over lavapipe does, crashes the process after every test
// has passed.
class EndGlutBeforeExit : public ::testing::Environment {
  public:
    void TearDown() override {
        if (glutGet(GLUT_INIT_STATE) != 0) glutExit();
    }
};
inline ::testing::Environment* const END_GLUT_BEFORE_EXIT =
    ::testing::AddGlobalTestEnvironment(new EndGlutBeforeExit);

// Mesa falls back to another driver without a word when the one asked for cannot load, so a run
// under GALLIUM_DRIVER checks that it got that driver.
inline void expectRequestedDriver() {
    const char* requested = std::getenv("GALLIUM_DRIVER");
    if (requested == nullptr) return;
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_EQ(renderer.rfind(requested, 0), 0U)
        << "GALLIUM_DRIVER asks for " << requested << ", GL_RENDERER is " << renderer;
}

inline bool rendererIs(const char* driver) {
    return std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))).rfind(driver, 0) ==
           0;
}

class SceneFrames : public ::testing::Test {
  protected:
    // One window for the whole process: GLUT initialises only once.
    // Without a display every test fails (in SetUp) with the reason: a failure in SetUpTestSuite
    // would be reported as a skip, which CTest counts as a pass.
    static void SetUpTestSuite() {
        static bool created = false;
        if (created) return;
        created = true;
        displayProblem() = missingDisplayReason();
        if (!displayProblem().empty()) return;
        static char name[] = "render_test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        createSceneWindow(&argc, argv);
#ifndef _WIN32
        keepGraphicsDriverLoaded();  // Windows has no LeakSanitizer to serve
#endif
        // Map the window without letting GLUT draw frames of its own.
        glutDisplayFunc([] {});
        glutMainLoopEvent();
    }

    static std::string& displayProblem() {
        static std::string problem;
        return problem;
    }

    void SetUp() override {
        ASSERT_TRUE(displayProblem().empty()) << displayProblem();
        ASSERT_NO_FATAL_FAILURE(expectRequestedDriver());
        ASSERT_TRUE(folder.ready()) << "no scratch folder";
        startSceneAfresh();
        writeSolidImage(EARTH_IMAGE, EARTH);
        writeSolidImage(SPACE_IMAGE, SPACE);
        writeSolidImage(STAR_IMAGE, STARS);
    }

    // One frame as the display callback makes it, read back just before the swap.
    static Frame nextFrame(TextureLoader load = loadTextureOnceLoaded) {
        drawFrameWith(load);
        Frame frame;
        frame.pixels.resize(static_cast<std::size_t>(WINDOW_SIZE) * WINDOW_SIZE * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WINDOW_SIZE, WINDOW_SIZE, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels.data());
        advanceAnimation();
        glutSwapBuffers();
        return frame;
    }

    // Probes well inside the regions of the lower-left half, where the light does not reach.
    static void expectScene(const Frame& frame, Rgb earth, Rgb background) {
        const double earthEdge = earthDiscRadius();
        const double haloEdge = discRadius(HALO_RADIUS, -INITIAL_ZOOM);
        const int inside = static_cast<int>(earthEdge - probeMargin(earthEdge));
        const int rim = static_cast<int>((earthEdge + haloEdge) / 2);
        const int outside = static_cast<int>(haloEdge + probeMargin(earthEdge));
        const int diagonal = static_cast<int>(0.8 * earthEdge / std::sqrt(2.0));
        EXPECT_TRUE(nearPixel(frame, CENTRE - diagonal, CENTRE - diagonal, earth + UNLIT_HALO));
        EXPECT_TRUE(nearPixel(frame, CENTRE - inside, CENTRE, earth + UNLIT_HALO));
        EXPECT_TRUE(nearPixel(frame, CENTRE, CENTRE - inside, earth + UNLIT_HALO));
        EXPECT_TRUE(nearPixel(frame, CENTRE - rim, CENTRE, UNLIT_HALO));
        EXPECT_TRUE(nearPixel(frame, CENTRE - outside, CENTRE, background));
        EXPECT_TRUE(nearPixel(frame, CENTRE, CENTRE - outside, background));
        for (int corner : {10, WINDOW_SIZE - 10}) {
            EXPECT_TRUE(nearPixel(frame, corner, corner, background));
            EXPECT_TRUE(nearPixel(frame, corner, WINDOW_SIZE - corner, background));
        }
    }

    ScratchFolder folder{"render_test", ScratchFolder::Enter::yes};
};

#endif
