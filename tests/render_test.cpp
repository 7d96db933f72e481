// Draws real frames in a GLUT window (under Xvfb and llvmpipe in the test script) and reads them
// back before the swap. Solid-colour images make the picture exact: the earth is its colour times
// the light, and the halo, the backdrop and the box each add the square of their colour.

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "renderer.h"
#include "scene_state.h"
#include "window.h"

namespace {

using Rgb = std::array<double, 3>;  // 0..255 per channel

Rgb operator+(Rgb a, Rgb b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Rgb squared(Rgb c) {
    return {c[0] * c[0] / 255, c[1] * c[1] / 255, c[2] * c[2] / 255};
}
Rgb grey(double v) {
    return {v, v, v};
}

// Where the light does not reach (the lower left of the globe, away from the spot), a white
// surface shows only the light model's ambient 0.2: light 0's own ambient is scaled by its spot
// factor like the rest of its light, and that factor is nil there.
constexpr double AMBIENT = 0.2;
Rgb unlitEarth(Rgb texel) {
    return {AMBIENT * texel[0], AMBIENT * texel[1], AMBIENT * texel[2]};
}
const Rgb WHITE = grey(255);
const Rgb UNLIT_HALO = squared(grey(255 * AMBIENT));

const Rgb EARTH = {153, 0, 0};
const Rgb SPACE = {0, 153, 0};
const Rgb STARS = {0, 0, 153};
constexpr double TOLERANCE = 3.0;

constexpr int CENTRE = WINDOW_SIZE / 2;
constexpr double EARTH_RADIUS = 1.9;
constexpr double HALO_RADIUS = 1.95;

// On-screen radius in pixels of a sphere of the given radius at the given distance from the eye.
double discRadius(double radius, double distance) {
    const double halfFieldOfView = 22.5 * M_PI / 180.0;
    return CENTRE * std::tan(std::asin(radius / distance)) / std::tan(halfFieldOfView);
}

struct Frame {
    std::vector<unsigned char> pixels;
    [[nodiscard]] Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * WINDOW_SIZE + x) * 3;
        return {double(pixels[i]), double(pixels[i + 1]), double(pixels[i + 2])};
    }
};

std::string describe(Rgb c) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", c[0], c[1], c[2]);
    return text;
}

::testing::AssertionResult near(const Frame& frame, int x, int y, Rgb expected) {
    const Rgb actual = frame.at(x, y);
    for (int channel = 0; channel < 3; ++channel) {
        if (std::fabs(actual[channel] - std::fmin(expected[channel], 255.0)) > TOLERANCE) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << describe(actual) << ", expected "
                   << describe(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

// Writes a size × size image, the pixel at column c of file row r (texture t = 0 is row 0) being
// colourAt(c, r).
void writeImage(const char* path, int size, const std::function<Rgb(int, int)>& colourAt) {
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "P6\n%d %d\n255\n", size, size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            for (double channel : colourAt(column, row))
                std::fputc(static_cast<int>(channel), file);
        }
    }
    std::fclose(file);
}

void writeSolidImage(const char* path, Rgb colour, int size = 8) {
    writeImage(path, size, [colour](int, int) { return colour; });
}

// An image in four colours by texture quadrant, to see which way round a layer shows it.
struct Quadrants {
    Rgb lowSLowT;
    Rgb highSLowT;
    Rgb lowSHighT;
    Rgb highSHighT;
};
constexpr int QUADRANT_IMAGE_SIZE = 64;
const Quadrants QUADRANTS = {{153, 0, 0}, {0, 153, 0}, {0, 0, 153}, {153, 153, 153}};

void writeQuadrantImage(const char* path) {
    writeImage(path, QUADRANT_IMAGE_SIZE, [](int column, int row) {
        const bool highS = column >= QUADRANT_IMAGE_SIZE / 2;
        const bool highT = row >= QUADRANT_IMAGE_SIZE / 2;
        if (highT) return highS ? QUADRANTS.highSHighT : QUADRANTS.lowSHighT;
        return highS ? QUADRANTS.highSLowT : QUADRANTS.lowSLowT;
    });
}

class SceneFrames : public ::testing::Test {
  protected:
    // One window for the whole process: GLUT initialises only once.
    static void SetUpTestSuite() {
        static bool created = false;
        if (created) return;
        created = true;
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the rendering tests need an X display";
        static char name[] = "render_test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        createSceneWindow(&argc, argv);
        // Map the window without letting GLUT draw frames of its own.
        glutDisplayFunc([] {});
        glutMainLoopEvent();
        generatedEarthTexture = sceneState.earthTexture;
    }

    void SetUp() override {
        char pattern[] = "/tmp/render_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // A fresh scene, as in a new process: initial state and the texture names never loaded.
        sceneState = SceneState{};
        sceneState.earthTexture = generatedEarthTexture;
        const GLuint names[] = {1, 2, 3, 4};
        glDeleteTextures(4, names);
        writeSolidImage("earth32.ppm", EARTH);
        writeSolidImage("urspace.ppm", SPACE);
        writeSolidImage("stars512r.ppm", STARS);
    }

    void TearDown() override {
        for (const char* file : {"earth32.ppm", "urspace.ppm", "stars512r.ppm"}) std::remove(file);
        ASSERT_EQ(chdir("/"), 0);
        std::remove(folder.c_str());
    }

    // One frame as the display callback makes it, read back just before the swap.
    static Frame nextFrame() {
        drawFrame();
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
        const double earthEdge = discRadius(EARTH_RADIUS, 10.0);
        const double haloEdge = discRadius(HALO_RADIUS, 10.0);
        const int inside = static_cast<int>(earthEdge - 6);
        const int rim = static_cast<int>((earthEdge + haloEdge) / 2);
        const int outside = static_cast<int>(haloEdge + 6);
        const int diagonal = static_cast<int>(0.6 * earthEdge / std::sqrt(2.0));
        EXPECT_TRUE(near(frame, CENTRE - diagonal, CENTRE - diagonal, earth + UNLIT_HALO));
        EXPECT_TRUE(near(frame, CENTRE - inside, CENTRE, earth + UNLIT_HALO));
        EXPECT_TRUE(near(frame, CENTRE, CENTRE - inside, earth + UNLIT_HALO));
        EXPECT_TRUE(near(frame, CENTRE - rim, CENTRE, UNLIT_HALO));
        EXPECT_TRUE(near(frame, CENTRE - outside, CENTRE, background));
        EXPECT_TRUE(near(frame, CENTRE, CENTRE - outside, background));
        for (int corner : {10, WINDOW_SIZE - 10}) {
            EXPECT_TRUE(near(frame, corner, corner, background));
            EXPECT_TRUE(near(frame, corner, WINDOW_SIZE - corner, background));
        }
    }

    static inline GLuint generatedEarthTexture = 0;
    std::string folder;
};

TEST_F(SceneFrames, LayersComposeAdditively) {
    const Frame frame = nextFrame();
    expectScene(frame, unlitEarth(EARTH), squared(SPACE) + squared(STARS));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneFrames, EarthDiscIsCentredAndSizedByTheZoom) {
    for (double zoom : {-10.0, -9.0, -11.0, -12.0}) {
        sceneState.zoom = zoom;
        const Frame frame = nextFrame();
        const double earthEdge = discRadius(EARTH_RADIUS, -zoom);
        const double haloEdge = discRadius(HALO_RADIUS, -zoom);
        const int inside = static_cast<int>(std::lround(earthEdge - 5));
        const int outside = static_cast<int>(std::lround(haloEdge + 5));
        const Rgb background = squared(SPACE) + squared(STARS);
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        // Left and bottom lie in the shade, so their colours are exact; right and top are lit.
        const Rgb shadedEarth = unlitEarth(EARTH) + UNLIT_HALO;
        EXPECT_TRUE(near(frame, CENTRE - inside, CENTRE, shadedEarth));
        EXPECT_TRUE(near(frame, CENTRE, CENTRE - inside, shadedEarth));
        for (const auto& [x, y] : {std::pair{CENTRE - outside, CENTRE},
                                   {CENTRE + outside, CENTRE},
                                   {CENTRE, CENTRE - outside},
                                   {CENTRE, CENTRE + outside}}) {
            EXPECT_TRUE(near(frame, x, y, background));
        }
        for (const auto& [x, y] : {std::pair{CENTRE + inside, CENTRE}, {CENTRE, CENTRE + inside}}) {
            EXPECT_GT(frame.at(x, y)[0], shadedEarth[0] + 10) << "lit side";
        }
    }
}

struct FallbackCase {
    const char* name;
    std::vector<const char*> missing;
    // Expected texel of the earth in the first frame and after it, and colour outside the globe.
    Rgb firstEarth;
    Rgb laterEarth;
    Rgb background;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class Fallbacks : public SceneFrames, public ::testing::WithParamInterface<FallbackCase> {};

// A layer whose image cannot be read shows the image loaded last into the shared names.
TEST_P(Fallbacks, ShowTheImageLoadedLast) {
    const FallbackCase& c = GetParam();
    for (const char* file : c.missing) std::remove(file);
    std::string expectedErrors;
    for (const char* file : c.missing) {
        for (int i = 0; i < 4; ++i)
            expectedErrors += std::string(file) + ": No such file or directory\n";
    }
    for (int frameNumber = 1; frameNumber <= 3; ++frameNumber) {
        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        ::testing::internal::CaptureStderr();
        const Frame frame = nextFrame();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expectedErrors);
        const bool first = frameNumber == 1;
        expectScene(frame, unlitEarth(first ? c.firstEarth : c.laterEarth), c.background);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MissingFiles, Fallbacks,
    ::testing::Values(
        FallbackCase{"None", {}, EARTH, EARTH, squared(SPACE) + squared(STARS)},
        // The backdrop shows the earth image, loaded just before.
        FallbackCase{"Space", {"urspace.ppm"}, EARTH, EARTH, squared(EARTH) + squared(STARS)},
        // The box shows the backdrop's image.
        FallbackCase{"Stars", {"stars512r.ppm"}, EARTH, EARTH, squared(SPACE) + squared(SPACE)},
        FallbackCase{"SpaceAndStars",
                     {"urspace.ppm", "stars512r.ppm"},
                     EARTH,
                     EARTH,
                     squared(EARTH) + squared(EARTH)},
        // First frame: nothing loaded yet, so the earth is plain lit white; later it wears the
        // star image of the frame before.
        FallbackCase{"Earth", {"earth32.ppm"}, WHITE, STARS, squared(SPACE) + squared(STARS)},
        FallbackCase{"EarthAndStars",
                     {"earth32.ppm", "stars512r.ppm"},
                     WHITE,
                     SPACE,
                     squared(SPACE) + squared(SPACE)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFrames, UnreadableFileFallsBackLikeAMissingOne) {
    std::FILE* file = std::fopen("urspace.ppm", "wb");
    std::fputs("P3\n8 8\n255\n", file);
    std::fclose(file);
    ::testing::internal::CaptureStderr();
    const Frame frame = nextFrame();
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += "urspace.ppm: Not a raw PPM file\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    expectScene(frame, unlitEarth(EARTH), squared(EARTH) + squared(STARS));
}

TEST_F(SceneFrames, ReplacedFileShowsInTheNextFrame) {
    expectScene(nextFrame(), unlitEarth(EARTH), squared(SPACE) + squared(STARS));
    const Rgb newSpace = {100, 60, 0};
    const Rgb newEarth = {0, 200, 200};
    writeSolidImage("urspace.ppm", newSpace, 16);
    writeSolidImage("earth32.ppm", newEarth, 5);  // not a power of two: GLU rescales it
    expectScene(nextFrame(), unlitEarth(newEarth), squared(newSpace) + squared(STARS));
    std::remove("stars512r.ppm");
    writeSolidImage("stars512r.ppm", STARS + Rgb{90, 0, 0}, 4);
    ::testing::internal::CaptureStderr();
    expectScene(nextFrame(), unlitEarth(newEarth),
                squared(newSpace) + squared(STARS + Rgb{90, 0, 0}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Screen left and bottom are texture s = 0 and t = 0 (the file's first row) on every layer: the
// backdrop and the box by their texture coordinates, the earth by sphere mapping.
TEST_F(SceneFrames, ImagesLieTheRightWayRound) {
    const int low = 100;
    const int high = WINDOW_SIZE - 100;
    const struct {
        int x;
        int y;
        Rgb colour;
    } probes[] = {{low, low, QUADRANTS.lowSLowT},
                  {high, low, QUADRANTS.highSLowT},
                  {low, high, QUADRANTS.lowSHighT},
                  {high, high, QUADRANTS.highSHighT}};

    writeQuadrantImage("urspace.ppm");
    Frame frame = nextFrame();
    for (const auto& p : probes) {
        EXPECT_TRUE(near(frame, p.x, p.y, squared(p.colour) + squared(STARS))) << "backdrop";
    }

    writeSolidImage("urspace.ppm", SPACE);
    writeQuadrantImage("stars512r.ppm");
    sceneState.xAngle = sceneState.yAngle = sceneState.zAngle = 0.0F;
    frame = nextFrame();
    for (const auto& p : probes) {
        EXPECT_TRUE(near(frame, p.x, p.y, squared(SPACE) + squared(p.colour))) << "star box";
    }

    writeSolidImage("stars512r.ppm", STARS);
    writeQuadrantImage("earth32.ppm");
    frame = nextFrame();
    const int offset = static_cast<int>(0.42 * discRadius(EARTH_RADIUS, 10.0));
    // The lower left lies in the shade, so its colour is exact; elsewhere the light adds some, but
    // each quadrant's own channel still stands out.
    EXPECT_TRUE(
        near(frame, CENTRE - offset, CENTRE - offset, unlitEarth(QUADRANTS.lowSLowT) + UNLIT_HALO));
    const Rgb lowerRight = frame.at(CENTRE + offset, CENTRE - offset);
    EXPECT_GT(lowerRight[1], lowerRight[0] + 20) << describe(lowerRight);
    EXPECT_GT(lowerRight[1], lowerRight[2] + 20) << describe(lowerRight);
    const Rgb upperLeft = frame.at(CENTRE - offset, CENTRE + offset);
    EXPECT_GT(upperLeft[2], upperLeft[0] + 20) << describe(upperLeft);
    EXPECT_GT(upperLeft[2], upperLeft[1] + 20) << describe(upperLeft);
}

TEST_F(SceneFrames, FrameLeavesTheSwitchesAsItFoundThem) {
    const struct {
        GLenum capability;
        GLboolean enabled;
    } switches[] = {{GL_DEPTH_TEST, GL_TRUE},     {GL_LIGHTING, GL_TRUE},
                    {GL_LIGHT0, GL_TRUE},         {GL_COLOR_MATERIAL, GL_TRUE},
                    {GL_BLEND, GL_FALSE},         {GL_TEXTURE_2D, GL_FALSE},
                    {GL_TEXTURE_GEN_S, GL_FALSE}, {GL_TEXTURE_GEN_T, GL_FALSE}};
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        for (const auto& s : switches) {
            EXPECT_EQ(glIsEnabled(s.capability), s.enabled)
                << "capability 0x" << std::hex << s.capability << " before frame " << frameNumber;
        }
        nextFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 4);
    EXPECT_EQ(sceneState.earthTexture, 1U);
}

TEST(Animation, AnglesAdvanceInSinglePrecision) {
    sceneState = SceneState{};
    advanceAnimation();
    EXPECT_EQ(sceneState.yAngle, 0.1F);
    EXPECT_EQ(sceneState.xAngle, 0.1F);
    EXPECT_EQ(sceneState.zAngle, 0.1F);
    sceneState.xyRotationSpeed = -0.5F;
    sceneState.zRotationSpeed = 0.0F;
    advanceAnimation();
    EXPECT_EQ(sceneState.yAngle, 0.1F - 0.5F);
    EXPECT_EQ(sceneState.xAngle, sceneState.yAngle);
    EXPECT_EQ(sceneState.zAngle, 0.1F);
    // Never folded into 0..360: at 2^21 degrees a step of 0.1 no longer changes the angle.
    sceneState = SceneState{};
    sceneState.yAngle = sceneState.zAngle = 2097152.0F;
    advanceAnimation();
    EXPECT_EQ(sceneState.yAngle, 2097152.0F);
    EXPECT_EQ(sceneState.zAngle, 2097152.0F);
}

}  // namespace
