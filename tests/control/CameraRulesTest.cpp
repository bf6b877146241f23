// Rules of the following camera that do not need a world: slide bonus, boost view, shake bands.
#include <gtest/gtest.h>

#include "control/CameraController.h"

using namespace tg;

namespace {

// Folds angles above 180 into negative ones, so 350 reads as -10 and a turn past zero can be
// compared with a signed expectation.
float Yaw(Quaternion q) {
    float y = q.EulerAngles().y;
    return y > 180 ? y - 360 : y;
}

struct SlideCase { const char* name; float velocityAngle; bool grounded; float extraYaw; };

// The extra turn is the velocity angle times the 0.5 passed in, with the sign reversed. At heading
// 40 and angle 30 the view ends at 25, and at -30 it ends at 55. Outside the slide range, or in
// the air, the heading comes back as it was.
TEST(CameraSlideHeading, TurnsIntoGroundedSlidesOnly) {
    const SlideCase cases[] = {
        {"sliding right at 30 deg turns the view 15 deg left", 30, true, -15},
        {"sliding left at 30 deg turns it 15 deg right", -30, true, 15},
        {"150 deg is a spin, not a slide", 150, true, 0},
        {"0.5 deg is straight running", 0.5f, true, 0},
        {"exactly 1 deg does not count", 1, true, 0},
        {"in the air there is no extra turn", 30, false, 0},
    };
    const Quaternion heading = Quaternion::Euler(0, 40, 0);
    for (const SlideCase& c : cases) {
        const Quaternion q = CameraController::SlideHeading(heading, c.grounded, c.velocityAngle, 0.5f);
        EXPECT_NEAR(Yaw(q), 40 + c.extraYaw, 1e-3f) << c.name;
    }
}

// Throttle blends between the two angles while boost is on: half throttle gives 60 + 0.5 * 15 =
// 67.5.
TEST(CameraFov, WidensWithThrottleOnlyInBoost) {
    const CameraPreset p;  // 60 deg, 75 deg in boost
    struct Case { const char* name; bool boost; float throttle; float fov; };
    const Case cases[] = {
        {"full throttle in boost", true, 1, 75},
        {"half throttle in boost", true, 0.5f, 67.5f},
        {"boost released", false, 1, 60},
        {"boost with the throttle lifted", true, 0, 60},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CameraController::FovGoal(p, c.boost, c.throttle), c.fov) << c.name;
}

// Between the two speeds the share is linear, so 37.5 gives (37.5 - 15) / (60 - 15) = 0.5.
TEST(CameraShake, ShareRisesBetweenTheStartAndFullSpeeds) {
    const CameraPreset p;  // 15 … 60 m/s
    struct Case { const char* name; float speed; bool toCentre; float share; };
    const Case cases[] = {
        {"standing glides back to the centre at full speed", 0, true, 1},
        {"just below the start speed still centres", 14.9f, true, 1},
        {"start speed has no shake", 15, false, 0},
        {"half way", 37.5f, false, 0.5f},
        {"full speed is the full radius", 60, false, 1},
        {"beyond full speed stays at the full radius", 90, false, 1},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a true left by the previous speed cannot pass for an answer to
        // this one.
        bool toCentre = false;
        EXPECT_FLOAT_EQ(CameraController::ShakeShare(p, c.speed, toCentre), c.share) << c.name;
        EXPECT_EQ(toCentre, c.toCentre) << c.name;
    }
}

}  // namespace
