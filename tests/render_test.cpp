// Whole frames of the scene: how the layers compose, where they lie, which image each shows when
// files go missing or change, and what a frame leaves behind.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "named_case.h"
#include "render/glu_scaling.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "scene_frames.h"
#include "scene_state/scene_state.h"

namespace {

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
        const int inside = static_cast<int>(std::lround(earthEdge - probeMargin(earthEdge)));
        const int outside = static_cast<int>(std::lround(haloEdge + probeMargin(earthEdge)));
        const Rgb background = squared(SPACE) + squared(STARS);
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        // Left and bottom lie in the shade, so their colours are exact; right and top are lit.
        const Rgb shadedEarth = unlitEarth(EARTH) + UNLIT_HALO;
        EXPECT_TRUE(nearPixel(frame, CENTRE - inside, CENTRE, shadedEarth));
        EXPECT_TRUE(nearPixel(frame, CENTRE, CENTRE - inside, shadedEarth));
        for (const auto& [x, y] : {std::pair{CENTRE - outside, CENTRE},
                                   {CENTRE + outside, CENTRE},
                                   {CENTRE, CENTRE - outside},
                                   {CENTRE, CENTRE + outside}}) {
            EXPECT_TRUE(nearPixel(frame, x, y, background));
        }
        for (const auto& [x, y] : {std::pair{CENTRE + inside, CENTRE}, {CENTRE, CENTRE + inside}}) {
            EXPECT_GT(frame.at(x, y)[0], shadedEarth[0] + 10) << "lit side";
        }
    }
}

struct FallbackCase : NamedCase {
    std::vector<const char*> missing;
    // Expected texel of the earth in the first frame and after it, and colour outside the globe.
    Rgb firstEarth;
    Rgb laterEarth;
    Rgb background;
};

class Fallbacks : public SceneFrames, public ::testing::WithParamInterface<FallbackCase> {};

// A layer whose image cannot be read shows the image loaded last into the shared names.
TEST_P(Fallbacks, ShowTheImageLoadedLast) {
    const FallbackCase& c = GetParam();
    for (const char* file : c.missing) std::remove(file);
    std::string expectedErrors;
    for (const char* file : c.missing) {
        for (int i = 0; i < READS_PER_FAILED_LOAD; ++i)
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
        FallbackCase{"Space", {SPACE_IMAGE}, EARTH, EARTH, squared(EARTH) + squared(STARS)},
        // The box shows the backdrop's image.
        FallbackCase{"Stars", {STAR_IMAGE}, EARTH, EARTH, squared(SPACE) + squared(SPACE)},
        FallbackCase{"SpaceAndStars",
                     {SPACE_IMAGE, STAR_IMAGE},
                     EARTH,
                     EARTH,
                     squared(EARTH) + squared(EARTH)},
        // First frame: nothing loaded yet, so the earth is plain lit white; later it wears the
        // star image of the frame before.
        FallbackCase{"Earth", {EARTH_IMAGE}, WHITE, STARS, squared(SPACE) + squared(STARS)},
        FallbackCase{"EarthAndStars",
                     {EARTH_IMAGE, STAR_IMAGE},
                     WHITE,
                     SPACE,
                     squared(SPACE) + squared(SPACE)}),
    caseName);

TEST_F(SceneFrames, UnreadableFileFallsBackLikeAMissingOne) {
    ASSERT_TRUE(writeFile(SPACE_IMAGE, "P3\n8 8\n255\n"));
    ::testing::internal::CaptureStderr();
    const Frame frame = nextFrame();
    std::string expected;
    for (int i = 0; i < READS_PER_FAILED_LOAD; ++i)
        expected += std::string(SPACE_IMAGE) + ": Not a raw PPM file\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    expectScene(frame, unlitEarth(EARTH), squared(EARTH) + squared(STARS));
}

TEST_F(SceneFrames, ReplacedFileShowsInTheNextFrame) {
    expectScene(nextFrame(), unlitEarth(EARTH), squared(SPACE) + squared(STARS));
    const Rgb newSpace = {100, 60, 0};
    const Rgb newEarth = {0, 200, 200};
    writeSolidImage(SPACE_IMAGE, newSpace, 16);
    writeSolidImage(EARTH_IMAGE, newEarth, 5);  // not a power of two: GLU rescales it
    expectScene(nextFrame(), unlitEarth(newEarth), squared(newSpace) + squared(STARS));
    std::remove(STAR_IMAGE);
    writeSolidImage(STAR_IMAGE, STARS + Rgb{90, 0, 0}, 4);
    ::testing::internal::CaptureStderr();
    expectScene(nextFrame(), unlitEarth(newEarth),
                squared(newSpace) + squared(STARS + Rgb{90, 0, 0}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

struct SizeCase : NamedCase {
    int width;
    int height;
    bool scaledDown = false;  // past what GL holds, so said on standard error
};

class ImageSizes : public SceneFrames, public ::testing::WithParamInterface<SizeCase> {};

// Whatever its size, a solid image shows its colour on every layer. These are the sizes whose
// width GLU scales and whose height it keeps, which its mipmap builder gets wrong by itself, and
// widths past the largest texture, which are said to be scaled down.
TEST_P(ImageSizes, ShowTheirColourOnEveryLayer) {
    const SizeCase& c = GetParam();
    writeSolidImage(EARTH_IMAGE, EARTH, c.width, c.height);
    writeSolidImage(SPACE_IMAGE, SPACE, c.width, c.height);
    writeSolidImage(STAR_IMAGE, STARS, c.width, c.height);
    ::testing::internal::CaptureStderr();
    expectScene(nextFrame(), unlitEarth(EARTH), squared(SPACE) + squared(STARS));
    std::string told;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    for (const char* path : {EARTH_IMAGE, SPACE_IMAGE, STAR_IMAGE}) {
        if (!c.scaledDown) break;
        told += std::string(path) + ": scaled down from " + std::to_string(c.width) + " x " +
                std::to_string(c.height) + " to " + std::to_string(largest) + " x " +
                std::to_string(c.height) + ", the largest texture this OpenGL holds\n";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), told);
}

INSTANTIATE_TEST_SUITE_P(
    OneOrTwoRowsOrVeryWide, ImageSizes,
    ::testing::Values(SizeCase{"ThreeByOne", 3, 1}, SizeCase{"ThreeByTwo", 3, 2},
                      SizeCase{"FiveByOne", 5, 1}, SizeCase{"ThousandByOne", 1000, 1},
                      SizeCase{"ThousandByTwo", 1000, 2}, SizeCase{"ThreeByFour", 3, 4},
                      SizeCase{"WiderThanATextureByOne", 16385, 1},
                      SizeCase{"WiderThanATextureByFour", 16385, 4},
                      SizeCase{"WidestByOne", 65535, 1, true}),
    caseName);

struct ScalingCase : NamedCase {
    int width;
    int height;
    int outWidth;
    int outHeight;
};

class GluScaling : public SceneFrames, public ::testing::WithParamInterface<ScalingCase> {};

// Scaled here, an image is what gluBuild2DMipmaps makes of it, to the byte: level 0 of its build
// from the image, or, for a side exactly halved, level 1 of its build from an image of twice the
// size. The pixels vary in every channel, so that each weight of the box filter shows.
TEST_P(GluScaling, GivesWhatGluBuilds) {
    const ScalingCase& c = GetParam();
    const bool halved = c.width == 2 * c.outWidth && c.height == 2 * c.outHeight;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(c.width) * c.height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>((i * 2654435761U) >> 13U);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 3, c.width, c.height, GL_RGB, GL_UNSIGNED_BYTE,
                                pixels.data()),
              0);
    GLint gluWidth = 0;
    GLint gluHeight = 0;
    const int level = halved ? 1 : 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &gluWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &gluHeight);
    ASSERT_EQ(gluWidth, c.outWidth);
    ASSERT_EQ(gluHeight, c.outHeight);
    std::vector<unsigned char> built(static_cast<std::size_t>(c.outWidth) * c.outHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, built.data());
    glDeleteTextures(1, &texture);

    std::vector<unsigned char> scaled(built.size());
    scaleRgbAsGluBuilds(c.width, c.height, pixels.data(), c.outWidth, c.outHeight, scaled.data());
    std::size_t first = 0;
    while (first < built.size() && built[first] == scaled[first]) ++first;
    EXPECT_EQ(first, built.size()) << "first differing byte, of " << built.size();
}

INSTANTIATE_TEST_SUITE_P(BothSidesOrTheHeight, GluScaling,
                         ::testing::Values(ScalingCase{"FiveByThree", 5, 3, 4, 4},
                                           ScalingCase{"SixBySix", 6, 6, 8, 8},
                                           ScalingCase{"OneByThree", 1, 3, 1, 4},
                                           ScalingCase{"TwoByFive", 2, 5, 2, 4},
                                           ScalingCase{"ThreeBySeven", 3, 7, 4, 8},
                                           ScalingCase{"OddSizes", 1023, 769, 1024, 1024},
                                           ScalingCase{"Thousand", 1000, 1000, 1024, 1024},
                                           ScalingCase{"TallAndNarrow", 7, 3000, 8, 2048},
                                           ScalingCase{"AWorldMap", 5400, 2700, 4096, 2048},
                                           ScalingCase{"Halved", 64, 32, 32, 16}),
                         caseName);

struct ChainCase : NamedCase {
    int width;
    int height;
};

class GluChain : public SceneFrames, public ::testing::WithParamInterface<ChainCase> {};

// Every level of the chain made without GL is the level gluBuild2DMipmaps makes, to the byte.
// An image scaled in width alone is scaled as gluScaleImage scales it, since gluBuild2DMipmaps'
// own filter blackens its last row there; its chain is GLU's build from that.
TEST_P(GluChain, EveryLevelIsGlus) {
    const ChainCase& c = GetParam();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(c.width) * c.height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>((i * 2654435761U) >> 13U);
    }
    // GLU's nearest power of two: 3 goes to 4, 5 to 4 and 6 to 8.
    const auto nearestPowerOfTwo = [](int side) {
        int power = 1;
        while (power * 2 <= side) power *= 2;
        return 2 * side >= 3 * power ? 2 * power : power;
    };
    int width = nearestPowerOfTwo(c.width);
    int height = nearestPowerOfTwo(c.height);
    std::vector<unsigned char> level(static_cast<std::size_t>(width) * height * 3);
    std::vector<unsigned char> built = pixels;
    if (height == c.height && width != c.width) {
        ASSERT_TRUE(
            scaleRgbAsGluScaleImage(c.width, c.height, pixels.data(), width, height, level.data()));
        std::vector<unsigned char> gluScaled(level.size());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        ASSERT_EQ(gluScaleImage(GL_RGB, c.width, c.height, GL_UNSIGNED_BYTE, pixels.data(), width,
                                height, GL_UNSIGNED_BYTE, gluScaled.data()),
                  0);
        EXPECT_EQ(level, gluScaled) << "gluScaleImage's level 0";
        built = gluScaled;
    } else if (width != c.width || height != c.height) {
        scaleRgbAsGluBuilds(c.width, c.height, pixels.data(), width, height, level.data());
    } else {
        level = pixels;
    }
    const int builtWidth = height == c.height ? width : c.width;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 3, builtWidth, c.height, GL_RGB, GL_UNSIGNED_BYTE,
                                built.data()),
              0);
    for (int n = 0;; ++n) {
        GLint gluWidth = 0;
        GLint gluHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &gluWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &gluHeight);
        ASSERT_EQ(gluWidth, width) << "level " << n;
        ASSERT_EQ(gluHeight, height) << "level " << n;
        std::vector<unsigned char> glus(level.size());
        glGetTexImage(GL_TEXTURE_2D, n, GL_RGB, GL_UNSIGNED_BYTE, glus.data());
        std::size_t first = 0;
        while (first < glus.size() && glus[first] == level[first]) ++first;
        EXPECT_EQ(first, glus.size()) << "level " << n << ": first differing byte";
        if (width == 1 && height == 1) break;
        const int nextWidth = width > 1 ? width / 2 : 1;
        const int nextHeight = height > 1 ? height / 2 : 1;
        std::vector<unsigned char> next(static_cast<std::size_t>(nextWidth) * nextHeight * 3);
        halveRgbAsGluBuilds(width, height, level.data(), next.data());
        level = std::move(next);
        width = nextWidth;
        height = nextHeight;
    }
    glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GluChain,
    ::testing::Values(ChainCase{"OneByOne", 1, 1}, ChainCase{"OneByEight", 1, 8},
                      ChainCase{"SixteenByOne", 16, 1}, ChainCase{"FiveByThree", 5, 3},
                      ChainCase{"ThreeByOne", 3, 1}, ChainCase{"WidthAlone", 1000, 512},
                      ChainCase{"OddSizes", 1023, 769}, ChainCase{"Wide", 256, 4},
                      ChainCase{"AWorldMap", 5400, 2700}, ChainCase{"PowersOfTwo", 512, 256}),
    caseName);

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

    // The backdrop and the box, each wearing the quadrants over the other's solid colour.
    const struct {
        const char* layer;
        const char* file;
        Rgb otherColour;
        Rgb solidColour;
    } flatLayers[] = {{"backdrop", SPACE_IMAGE, STARS, SPACE},
                      {"star box", STAR_IMAGE, SPACE, STARS}};
    for (const auto& layer : flatLayers) {
        writeQuadrantImage(layer.file);
        sceneState.xAngle = sceneState.yAngle = sceneState.zAngle = 0.0F;
        const Frame frame = nextFrame();
        for (const auto& p : probes) {
            EXPECT_TRUE(nearPixel(frame, p.x, p.y, squared(p.colour) + squared(layer.otherColour)))
                << layer.layer;
        }
        writeSolidImage(layer.file, layer.solidColour);
    }

    writeQuadrantImage(EARTH_IMAGE);
    const Frame frame = nextFrame();
    const int offset = static_cast<int>(0.42 * earthDiscRadius());
    // The lower left lies in the shade, so its colour is exact; elsewhere the light adds some, but
    // each quadrant's own channel still stands out.
    EXPECT_TRUE(nearPixel(frame, CENTRE - offset, CENTRE - offset,
                          unlitEarth(QUADRANTS.lowSLowT) + UNLIT_HALO));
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
    // What carries over: the star image stays bound, and the earth's texture is the earth image.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(firstTexel(static_cast<GLuint>(bound)), STARS);
    EXPECT_EQ(firstTexel(sceneState.earthTexture), EARTH);
}

}  // namespace
