// The vehicle base: drift angle and direction, speed units, visibility cache, bounds, reset.

#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/core/Log.h"
#include "game/common/Settings.h"

namespace tg::testing {
namespace {

// Checks the vehicle base on a default four-wheel car built in code. There is no physics world, so
// the tests play its part: they write velocity, transform or wheel contact, run whole 0.02 s steps
// where time has to pass, and read the car's getters back. SetUp must start the engine before
// BuildCar, which fills the car, body, wheels and colliders pointers the tests share. The last
// test stands apart: it starts its own engine and puts a bare VehicleController in it.
class VehicleBase : public DrivetrainWorld {
protected:
    void SetUp() override {
        DrivetrainWorld::SetUp();
        BuildCar(CarSpec{});
    }
};

// The expected angle is signed, in degrees from the nose to the velocity, positive to the right.
// Velocity (-4, 0, 6.93) has compass heading -30; with the nose at 90 that gives -30 - 90 = -120.
// Direction is 1 forward, -1 backward and 0 standing.
struct MotionCase {
    const char* name;
    float headingDeg;     // the nose's compass heading (0 = north = world +z)
    Vector3 worldVelocity;
    float expectedAngle;
    int expectedDirection;
};

class Motion : public VehicleBase, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(Motion, DriftAngleAndDirection) {
    const MotionCase& c = GetParam();
    car->transform().SetRotation(Quaternion::Euler(0, c.headingDeg, 0));
    body->SetVelocity(c.worldVelocity);
    Steps(1);
    EXPECT_NEAR(car->VelocityAngle(), c.expectedAngle, 1e-3f);
    EXPECT_EQ(car->VehicleDirection(), c.expectedDirection);
    // Speed is the full 3D length, unlike the angle: falling at 9 m/s gives angle 0 but speed 9.
    // The crawling case moves at about 0.85 m/s, which is slow enough for direction 0 although its
    // angle is still 45.
    EXPECT_NEAR(car->CurrentSpeed(), c.worldVelocity.Magnitude(), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(VehicleBase, Motion, ::testing::Values(
    MotionCase{"straight_ahead", 0, {0, 0, 10}, 0, 1},
    MotionCase{"sliding_right_at_5", 0, {5, 0, 0}, 90, -1},       // |90| is not below 90
    MotionCase{"sliding_back_left_while_heading_east", 90, {-4, 0, 6.928203f}, -120, -1},
    MotionCase{"drifting_30_right", 0, {5, 0, 8.660254f}, 30, 1},
    MotionCase{"reversing", 0, {0, 0, -4}, 180, -1},
    MotionCase{"crawling_counts_as_standing", 0, {0.6f, 0, 0.6f}, 45, 0},
    MotionCase{"falling_straight_down_has_no_angle", 0, {0, -9, 0}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleBase, SpeedInHourFollowsTheMeasurementSystem) {
    body->SetVelocity({0, 0, 10});
    Steps(1);
    GameSettings* settings = B::GameSettings();
    ASSERT_NE(settings, nullptr);
    // The settings object comes from a global accessor, so its unit is put back at the end. The
    // checks in between are EXPECT, which do not leave the test early and skip that.
    const MeasurementSystem saved = settings->EnumMeasurementSystem;
    settings->EnumMeasurementSystem = MeasurementSystem::KM;
    EXPECT_NEAR(car->SpeedInHour(), 36, 1e-4f);
    // No step runs between the switch and the read: the unit is applied when SpeedInHour is
    // called.
    settings->EnumMeasurementSystem = MeasurementSystem::Mile;
    EXPECT_NEAR(car->SpeedInHour(), 22.369363f, 1e-4f);
    settings->EnumMeasurementSystem = saved;
}

TEST_F(VehicleBase, VisibilityIsCheckedAtMostEveryHalfSecond) {
    ASSERT_EQ(car->BaseViews.size(), 1u);  // empty list: the first renderer below the car
    Renderer* view = car->BaseViews[0].Get();
    ASSERT_NE(view, nullptr);
    view->Internal_SetVisible(true);
    EXPECT_FALSE(car->VehicleIsVisible());  // the clock has not passed 0.5 s yet
    // 30 steps are 0.6 s, just past the interval. The read below renews the cache, so the next 10
    // steps (0.2 s) still return the old answer and 20 more (0.6 s in all) force a new look.
    Steps(30);
    EXPECT_TRUE(car->VehicleIsVisible());
    view->Internal_SetVisible(false);
    Steps(10);
    EXPECT_TRUE(car->VehicleIsVisible());   // cached within 0.5 s
    Steps(20);
    EXPECT_FALSE(car->VehicleIsVisible());
}

TEST_F(VehicleBase, BoundsAreMeasuredInTheCarsOwnAxes) {
    // The hull box is 1.8 × 0.8 × 4 at (0, 0.6, 0); a turned car measures the same.
    EXPECT_EQ(car->Bounds().center, Vector3(0, 0.6f, 0));
    EXPECT_EQ(car->Bounds().Size(), Vector3(1.8f, 0.8f, 4));
    EXPECT_FLOAT_EQ(car->Size(), 4);

    CarSpec spec;
    DrivetrainWorld::car = nullptr;
    GameObject* t = &BuildCar(spec)->gameObject();
    t->transform().SetRotation(Quaternion::Euler(10, 35, 0));
    // The first car was activated before it was turned. The clone is created already rotated, so
    // its bounds are measured at that angle.
    GameObject* clone = Instantiate(*t);
    auto* turned = clone->GetComponent<CarController>();
    EXPECT_EQ(turned->Bounds().Size(), Vector3(1.8f, 0.8f, 4));
    EXPECT_TRUE(clone->transform().rotation() == Quaternion::Euler(10, 35, 0));
}

TEST_F(VehicleBase, ResetStandsTheCarUpTwoMetresHigherFacingTheSameWay) {
    int resets = 0;
    car->ResetVehicleAction.Subscribe(this, [&] { ++resets; });
    // A roll of 180 turns the roof down but leaves the nose on heading 70, the heading that must
    // survive the reset.
    car->transform().SetPositionAndRotation({3, 1, -4}, Quaternion::Euler(0, 70, 180));  // on its roof
    body->SetVelocity({1, 2, 3});
    body->SetAngularVelocity({1, 0, 1});
    // Everything below is read without a step, so the reset has to act within the call: y goes
    // from 1 to 3 and both velocities are cleared.
    car->ResetVehicle();
    EXPECT_EQ(car->transform().position(), Vector3(3, 3, -4));
    EXPECT_NEAR(Vector3::Angle(car->transform().up(), Vector3::Up()), 0, 1e-3f);
    const Vector3 nose = car->transform().forward();
    EXPECT_NEAR(Vector3::Angle(nose, Quaternion::Euler(0, 70, 0) * Vector3::Forward()), 0, 1e-2f);
    EXPECT_EQ(body->velocity(), Vector3::Zero());
    EXPECT_EQ(body->angularVelocity(), Vector3::Zero());
    EXPECT_EQ(resets, 1);
    // The handler captures the local counter by reference, so it is removed before the counter
    // goes out of scope.
    car->ResetVehicleAction.Unsubscribe(this);
}

TEST_F(VehicleBase, GroundedWhenAnyWheelTouches) {
    SetGrounded(false);
    EXPECT_FALSE(car->VehicleIsGrounded());
    colliders[2]->m_Grounded = true;
    EXPECT_TRUE(car->VehicleIsGrounded());
    // The test leaves this collider's contact flag at true; a dead wheel no longer counts as
    // touching.
    wheels[2]->Kill();
    EXPECT_FALSE(car->VehicleIsGrounded());
}

TEST_F(VehicleBase, ContactsAreForwardedAsEvents) {
    std::vector<std::string> seen;
    car->CollisionAction.Subscribe(this, [&](VehicleController* v, const Collision&) { seen.push_back(v == car ? "enter" : "?"); });
    car->CollisionStayAction.Subscribe(this, [&](VehicleController*, const Collision&) { seen.push_back("stay"); });
    Collision c;
    // The contact handlers are called by hand, as no physics world is there to do it. Each stay is
    // passed on separately, not merged.
    car->OnCollisionEnter(c);
    car->OnCollisionStay(c);
    car->OnCollisionStay(c);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "stay", "stay"}));
}

TEST(VehicleBaseConfig, MissingBodyMarkerOrMeshIsReportedNotFatal) {
    Engine::Options o;
    o.contentRoot = TG_SOURCE_DIR "/content";
    Engine engine(o);
    SceneManager::CreateEmptyScene("bare");
    LogRecorder log;
    GameObject* go = GameObject::Create("Bare");
    auto* v = go->AddComponent<VehicleController>();
    engine.Frame(kStep);
    EXPECT_EQ(v->RB(), nullptr);
    EXPECT_FLOAT_EQ(v->Size(), 0);
    EXPECT_FALSE(v->VehicleIsGrounded());
    EXPECT_TRUE(log.Contains("[Bare] VehicleController without Rigidbody"));
    // With no body to stop, the reset still lifts the object from the origin by its usual two
    // metres.
    v->ResetVehicle();
    EXPECT_EQ(go->transform().position(), Vector3(0, 2, 0));
}

} // namespace
} // namespace tg::testing
