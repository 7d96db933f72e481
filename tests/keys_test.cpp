// The key callbacks called directly: which speed or zoom each key changes, where the speeds stop,
// and the line every other key prints. The speeds are single precision stepped in double, so
// their exact values after many presses are part of how the program behaves, and checked here.

#include "app/keys.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

#include "scene_state/scene_state.h"

namespace {

class Keys : public ::testing::Test {
  protected:
    void SetUp() override { sceneState = SceneState{}; }

    static std::string press(unsigned char key, int times = 1) {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < times; ++i) handleKey(key, 0, 0);
        return ::testing::internal::GetCapturedStdout();
    }
    static std::string pressSpecial(int key, int times = 1) {
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < times; ++i) handleSpecialKey(key, 0, 0);
        return ::testing::internal::GetCapturedStdout();
    }
};

struct SpeedCase {
    unsigned char key;
    int presses;
    bool xy;  // the xy speed, or else the z speed
    float expected;
};

// Single-precision speeds stepped in double precision: the limits are overshot by the last step,
// and one step down from 0.1 does not reach 0.
TEST_F(Keys, SpeedSequencesRoundAsSinglePrecision) {
    const SpeedCase cases[] = {
        {'a', 99, true, 10.0000019F},   {'a', 150, true, 10.0000019F},
        {'s', 101, true, -10.0000019F}, {'s', 150, true, -10.0000019F},
        {'d', 99, false, 10.0000019F},  {'f', 101, false, -10.0000019F},
    };
    for (const SpeedCase& c : cases) {
        sceneState = SceneState{};
        EXPECT_EQ(press(c.key, c.presses), "");
        const float speed = c.xy ? sceneState.xyRotationSpeed : sceneState.zRotationSpeed;
        EXPECT_EQ(speed, c.expected) << c.key << " x" << c.presses;
    }
}

// 0.1 in single precision less 0.1 in double is not 0: one press of s leaves the box turning,
// very slowly, not standing still.
TEST_F(Keys, OnePressOfSLeavesAlmostZero) {
    press('s');
    EXPECT_NE(sceneState.xyRotationSpeed, 0.0F);
    EXPECT_NEAR(sceneState.xyRotationSpeed, 1.49e-9F, 0.01e-9F);
    EXPECT_EQ(sceneState.zRotationSpeed, 0.1F);
}

TEST_F(Keys, SpeedStopsAtTheLimitFromEitherSide) {
    sceneState.xyRotationSpeed = 10.0F;
    press('a');
    EXPECT_EQ(sceneState.xyRotationSpeed, 10.0F);
    press('s');
    EXPECT_FLOAT_EQ(sceneState.xyRotationSpeed, 9.9F);
    sceneState.zRotationSpeed = -10.0F;
    press('f');
    EXPECT_EQ(sceneState.zRotationSpeed, -10.0F);
}

TEST_F(Keys, ZoomHasNoLimit) {
    EXPECT_EQ(pressSpecial(GLUT_KEY_UP, 100), "");
    EXPECT_NEAR(sceneState.zoom, 0.0, 2e-14);
    pressSpecial(GLUT_KEY_UP, 5);
    EXPECT_NEAR(sceneState.zoom, 0.5, 1e-12);
    pressSpecial(GLUT_KEY_DOWN, 205);
    EXPECT_NEAR(sceneState.zoom, -20.0, 1e-12);
}

TEST_F(Keys, OtherKeysOnlySaySo) {
    const struct {
        int code;
        bool special;
    } cases[] = {{'A', false}, {27, false},           {'q', false},           {0, false},
                 {255, false}, {GLUT_KEY_LEFT, true}, {GLUT_KEY_RIGHT, true}, {GLUT_KEY_F1, true}};
    for (const auto& c : cases) {
        const std::string said =
            c.special ? pressSpecial(c.code) : press(static_cast<unsigned char>(c.code));
        EXPECT_EQ(said, "Pressing " + std::to_string(c.code) + " doesn't do anything.\n");
        const SceneState initial;
        EXPECT_EQ(sceneState.xyRotationSpeed, initial.xyRotationSpeed);
        EXPECT_EQ(sceneState.zRotationSpeed, initial.zRotationSpeed);
        EXPECT_EQ(sceneState.zoom, initial.zoom);
    }
}

// The left arrow's code is d's among ordinary keys, so the case above shows that the two code
// spaces are kept apart.
static_assert(GLUT_KEY_LEFT == 'd', "the left arrow shares its code with d");

}  // namespace
