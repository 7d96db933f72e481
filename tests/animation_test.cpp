// The box's turn per frame: the angles stay within one turn and every step keeps the size its
// speed gives, however long the program runs.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "named_case.h"
#include "render/renderer.h"
#include "scene_state/scene_state.h"

namespace {

// The turn from one angle to the next, taken the short way round.
double stepBetween(float before, float after) {
    // Works modulo 360 and gives a result from -180 to 180: going from 359.95 to 9.95 is a
    // difference of -350, which comes out as 10, the speed that made it.
    return std::remainder(double(after) - double(before), 360.0);
}

// Both ends are excluded and negative angles are allowed, so a backward turn may run down towards
// -360 before it folds.
bool withinOneTurn(float angle) {
    return angle > -360.0F && angle < 360.0F;
}

// The first four cases cross the edge, upwards or downwards, at a small and a large speed. The
// last two step back from it, where no fold is due, with y and z on opposite sides so that mixing
// them up would show.
TEST(Animation, FoldsEachAngleIntoOneTurnKeepingTheStep) {
    const struct {
        float yAngle;
        float zAngle;
        float xySpeed;
        float zSpeed;
    } cases[] = {
        {359.95F, 359.95F, 0.1F, 0.1F},     {359.95F, 359.95F, 10.0F, 10.0F},
        {-359.95F, -359.95F, -0.1F, -0.1F}, {-359.95F, -359.95F, -10.0F, -10.0F},
        {359.95F, -359.95F, -0.1F, 0.1F},   {-359.95F, 359.95F, 10.0F, -10.0F},
    };
    for (const auto& c : cases) {
        sceneState = SceneState{};
        sceneState.yAngle = sceneState.xAngle = c.yAngle;
        sceneState.zAngle = c.zAngle;
        sceneState.xyRotationSpeed = c.xySpeed;
        sceneState.zRotationSpeed = c.zSpeed;
        advanceAnimation();
        SCOPED_TRACE(::testing::Message() << "y " << c.yAngle << " by " << c.xySpeed << ", z "
                                          << c.zAngle << " by " << c.zSpeed);
        EXPECT_TRUE(withinOneTurn(sceneState.yAngle)) << sceneState.yAngle;
        EXPECT_TRUE(withinOneTurn(sceneState.zAngle)) << sceneState.zAngle;
        EXPECT_EQ(sceneState.xAngle, sceneState.yAngle);
        // Floats just below 360 lie about 0.00003 apart, so 1e-4 leaves room for the rounding of a
        // step and little more.
        EXPECT_NEAR(stepBetween(c.yAngle, sceneState.yAngle), c.xySpeed, 1e-4);
        EXPECT_NEAR(stepBetween(c.zAngle, sceneState.zAngle), c.zSpeed, 1e-4);
    }
}

// Folding changes nothing before the angle first comes round: the first turn is the plain sum.
TEST(Animation, FirstTurnIsThePlainSum) {
    sceneState = SceneState{};
    float unfolded = 0.0F;
    // Repeats in single precision the addition the angle should go through, so the comparison can
    // be exact, and ends before the sum would reach 360. One running sum serves both angles
    // because the default speeds are equal.
    while (unfolded + sceneState.xyRotationSpeed < 360.0F) {
        unfolded = unfolded + sceneState.xyRotationSpeed;
        advanceAnimation();
        ASSERT_EQ(sceneState.yAngle, unfolded);
        ASSERT_EQ(sceneState.zAngle, unfolded);
    }
}

struct LongRun : NamedCase {
    float speed;
    long frames;  // past where an angle left to grow would have distorted or frozen the turn
};

class AnimationRunningForDays : public ::testing::TestWithParam<LongRun> {};

TEST_P(AnimationRunningForDays, KeepsEveryStepWithinOnePercentOfItsSpeed) {
    const LongRun& run = GetParam();
    sceneState = SceneState{};
    sceneState.xyRotationSpeed = sceneState.zRotationSpeed = run.speed;
    const double tolerance = 0.01 * std::fabs(run.speed);
    for (long frame = 0; frame < run.frames; ++frame) {
        const float yBefore = sceneState.yAngle;
        const float zBefore = sceneState.zAngle;
        advanceAnimation();
        const double yStep = stepBetween(yBefore, sceneState.yAngle);
        const double zStep = stepBetween(zBefore, sceneState.zAngle);
        // FAIL leaves the test at the first bad frame, so a broken run reports one line instead of
        // millions.
        if (std::fabs(yStep - run.speed) > tolerance || std::fabs(zStep - run.speed) > tolerance ||
            !withinOneTurn(sceneState.yAngle) || !withinOneTurn(sceneState.zAngle)) {
            FAIL() << "frame " << frame << ": y " << yBefore << " -> " << sceneState.yAngle
                   << ", z " << zBefore << " -> " << sceneState.zAngle;
        }
    }
}

// At speed 1 a float that only grew would stick at 16777216, where adding 1 rounds back to the
// same value; 16777217 + 1000 frames run past that point.
INSTANTIATE_TEST_SUITE_P(Speeds, AnimationRunningForDays,
                         ::testing::Values(LongRun{"Default", 0.1F, 18073721 + 1000},
                                           LongRun{"One", 1.0F, 16777217 + 1000},
                                           LongRun{"Ten", 10.0F, 24326964 + 1000},
                                           LongRun{"MinusTen", -10.0F, 24326964 + 1000}),
                         caseName);

}  // namespace
