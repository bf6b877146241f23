// Brakes, steering and the stability assists, step by step, on a car whose physics the test
// plays itself.

#include <gtest/gtest.h>

#include "VehicleFixture.h"

namespace tg::testing {
namespace {

// Curves that make each rule easy to read: a constant speed factor of 1 and a steering rate fast
// enough to reach any target within one step.
SteerConfig PlainSteer() {
    SteerConfig s;
    s.SteerLimitCurve = AnimationCurve::Constant(0, 100, 1);
    s.SteerChangeSpeedToVelocity = AnimationCurve::Constant(0, 180, 1e5f);
    s.SteerChangeSpeedFromVelocity = AnimationCurve::Constant(0, 180, 1e5f);
    // Zero switches the ordinary yaw help off; a test that wants it sets its own curve.
    s.AngularHelperCurve = AnimationCurve::Constant(0, 180, 0);
    return s;
}

class Steering : public DrivetrainWorld {
protected:
    void Build(SteerConfig steer = PlainSteer()) {
        CarSpec spec;
        spec.steer = steer;
        // With the automatic box off, the gear changes only when InGear asks for it.
        spec.gearbox.AutomaticGearBox = false;
        BuildCar(spec);
        SetGrounded(true);
    }
    // Shifts one gear at a time and gives each shift 20 steps to finish. The guard ends the loop
    // after 20 tries if the gear is never reached. A failed ASSERT here leaves only this helper,
    // so the calling test would carry on.
    void InGear(int gear) {
        for (int guard = 0; guard < 20 && car->CurrentGear() != gear; ++guard) {
            if (car->CurrentGear() < gear) car->NextGear(); else car->PrevGear();
            Steps(20);
        }
        ASSERT_EQ(car->CurrentGear(), gear);
    }
    // A slide: speed along a direction `angle` degrees to the right of the nose.
    void Slide(float speed, float angleDeg) {
        const float r = angleDeg * Mathf::Deg2Rad;
        // Sine on x and cosine on z keep the length equal to speed: 10 m/s at 20 degrees is about
        // 3.42 to the right and 9.40 ahead.
        SetLocalVelocity({speed * Mathf::Sin(r), 0, speed * Mathf::Cos(r)});
    }
};

struct AssistCase {
    const char* name;
    int gear;
    float speed, driftAngle;
    float expectedSteer;  // deg, with no steering input
};

class CounterSteer : public Steering, public ::testing::WithParamInterface<AssistCase> {};

TEST_P(CounterSteer, TargetsTheSlide) {
    const AssistCase& c = GetParam();
    Build();
    InGear(c.gear);
    // Set after the gear change, so that the slide is fresh for the single step being measured.
    Slide(c.speed, c.driftAngle);
    Steps(1);
    EXPECT_NEAR(car->VelocityAngle(), c.driftAngle, 1e-3f);
    EXPECT_NEAR(car->CurrentSteerAngle, c.expectedSteer, 1e-3f);
    // The first two colliders are the steered wheels, and both take the same angle.
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(colliders[i]->steerAngle, c.expectedSteer, 1e-3f);
}

// The expected angles are 0.8 of the drift angle: 20 gives 16 and -10 gives -8. A slide of 60
// would ask for 48, but full lock stops it at 25.
INSTANTIATE_TEST_SUITE_P(DriftAssist, CounterSteer, ::testing::Values(
    AssistCase{"first_gear_20_degrees_right", 1, 10, 20, 16},
    AssistCase{"third_gear_10_degrees_left", 3, 10, -10, -8},
    AssistCase{"large_slide_limited_to_full_lock", 1, 10, 60, 25},
    AssistCase{"neutral_gets_none", 0, 10, 20, 0},
    AssistCase{"reverse_gets_none", -1, 10, 20, 0},
    AssistCase{"walking_pace_gets_none", 1, 1.4f, 20, 0},
    AssistCase{"beyond_the_help_angle_gets_none", 1, 10, 130, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Steering, YawHelpOnlyWhileASteeringWheelTouchesTheGround) {
    SteerConfig s = PlainSteer();
    s.AngularHelperCurve = AnimationCurve::Constant(0, 180, 0.05f);
    s.PositiveChangeIntensity = AnimationCurve::Constant(0, 10, 1);
    // Different factors for the two cases show which one was used: 0.5 + 0.05 × 1 = 0.55, and -0.5
    // + 0.05 × 2 = -0.4.
    s.OppositeChangeIntensity = AnimationCurve::Constant(0, 10, 2);
    Build(s);
    InGear(1);
    control.horizontal = 1;
    Slide(10, 20);
    body->SetAngularVelocity({0, 0.5f, 0});
    Steps(1);
    EXPECT_NEAR(body->angularVelocity().y, 0.55f, 1e-5f);  // steering with the turn: × 1
    body->SetAngularVelocity({0, -0.5f, 0});
    Steps(1);
    EXPECT_NEAR(body->angularVelocity().y, -0.4f, 1e-5f);  // against the turn: × 2
    // Steering and yaw are the same as in the first step; only the ground contact is gone, so the
    // yaw must come out unchanged.
    SetGrounded(false);
    body->SetAngularVelocity({0, 0.5f, 0});
    Steps(1);
    EXPECT_FLOAT_EQ(body->angularVelocity().y, 0.5f);
}

TEST_F(Steering, TheHandbrakeAddsYawByItsCurveAtMinusTheYawRateScaledBySpeed) {
    SteerConfig s = PlainSteer();  // no ordinary yaw help: only the handbrake term acts
    s.HandBrakeAngularHelpCurve = AnimationCurve::Linear(-2, 0.4f, 0, 0.1f);
    Build(s);
    InGear(1);
    struct Row { const char* name; bool handBrake; float speed, yaw, h, expected; };
    // Repeats the straight line of the curve above. At -0.5 it gives 0.1 + 0.3 × 0.25 = 0.175, so
    // the first row expects 0.5 + 0.175 × 0.5 = 0.5875.
    const auto curveAt = [](float x) { return 0.1f + (0.4f - 0.1f) * (-x / 2); };  // x ≤ 0
    const Row rows[] = {
        {"half of 30 m/s: half the term", true, 15, 0.5f, 1, 0.5f + curveAt(-0.5f) * 1 * 0.5f},
        {"faster than 30 m/s: the share stops at 1", true, 45, 0.5f, 1, 0.5f + curveAt(-0.5f)},
        {"steering left against a right yaw", true, 15, 1.0f, -1, 1.0f - curveAt(-1.0f) * 0.5f},
        {"the curve reads minus the size of a left yaw", true, 15, -1.0f, -1, -1.0f - curveAt(-1.0f) * 0.5f},
        {"no steering, no term", true, 15, 0.5f, 0, 0.5f},
        {"without the handbrake nothing is added", false, 15, 0.5f, 1, 0.5f},
    };
    // The rows share one car, so each sets the handbrake, steering, velocity and yaw anew and does
    // not depend on the row before it.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        control.handBrake = r.handBrake;
        control.horizontal = r.h;
        Slide(r.speed, 10);
        body->SetAngularVelocity({0, r.yaw, 0});
        Steps(1);
        EXPECT_NEAR(body->angularVelocity().y, r.expected, 1e-4f);
    }
}

TEST_F(Steering, BothPedalsAtWalkingPaceSpinTheCarEveryStep) {
    SteerConfig s = PlainSteer();
    // The keys run from 0 to 2 because with both pedals down the curve is read at the size of the
    // yaw rate, not at its negative as for the handbrake.
    s.HandBrakeAngularHelpCurve = AnimationCurve::Linear(0, 0.2f, 2, 0.6f);
    Build(s);
    InGear(1);
    SetLocalVelocity({0, 0, 1});
    control.acceleration = 1;
    control.brakeReverse = 1;
    control.horizontal = 1;
    body->SetAngularVelocity({0.1f, 0, 0.2f});
    Steps(1);
    // The yaw starts at 0, where the curve gives 0.2, so the first step ends at 1.0.
    EXPECT_NEAR(body->angularVelocity().y, 0.2f * 5, 1e-5f);
    Steps(1);
    // The curve at 1.0 is 0.4, so the yaw becomes 0.4 × 5 = 2.0. It is replaced rather than added
    // to, which would have given 3.0.
    EXPECT_NEAR(body->angularVelocity().y, (0.2f + 0.2f * 1.0f) * 5, 1e-4f);  // curve at |1.0|
    // Only the yaw is overwritten; pitch and roll rates keep the values set before the steps.
    EXPECT_FLOAT_EQ(body->angularVelocity().x, 0.1f);
    EXPECT_FLOAT_EQ(body->angularVelocity().z, 0.2f);
}

TEST_F(Steering, BothPedalsAtSpeedBrakeOnlyTheFreeWheels) {
    Build();
    InGear(2);
    SetLocalVelocity({0, 0, 15});
    control.acceleration = 1;
    control.brakeReverse = 0.5f;
    Steps(1);
    // wheels and colliders run in parallel, so index i is the same wheel in both. Driven wheels
    // stay unbraked while the others get half of their own maximum.
    for (size_t i = 0; i < wheels.size(); ++i)
        EXPECT_FLOAT_EQ(colliders[i]->brakeTorque, wheels[i]->DriveWheel ? 0 : 0.5f * wheels[i]->MaxBrakeTorque) << i;
}

TEST_F(Steering, HandbrakeHoldsOnlyHandbrakeWheelsEvenWithTheFootBrake) {
    Build();
    // The foot brake is fully pressed so that a wheel without the handbrake would show a torque if
    // the pedal still counted.
    control.brakeReverse = 1;
    control.handBrake = true;
    Steps(1);
    for (size_t i = 0; i < wheels.size(); ++i)
        EXPECT_FLOAT_EQ(colliders[i]->brakeTorque, wheels[i]->HandBrakeWheel ? wheels[i]->MaxBrakeTorque : 0) << i;
}

struct LimitCase {
    const char* name;
    Vector3 localVelocity;
    float expectedSteer;
};

class SteerLimit : public Steering, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SteerLimit, ReducesTheRequestOnlyMovingForwards) {
    SteerConfig s = PlainSteer();
    s.SteerLimitCurve = AnimationCurve::Constant(0, 100, 0.5f);
    s.MinSpeedForHelp = 100;  // keep the drift assist out of this
    Build(s);
    control.horizontal = 1;
    SetLocalVelocity(GetParam().localVelocity);
    Steps(1);
    EXPECT_NEAR(car->CurrentSteerAngle, GetParam().expectedSteer, 1e-3f);
}

// Full lock is 25 degrees, so the factor 0.5 leaves 12.5. Reversing, and rolling forwards at only
// 0.5 m/s, keep the whole request.
INSTANTIATE_TEST_SUITE_P(Steering, SteerLimit, ::testing::Values(
    LimitCase{"forwards_halved", {0, 0, 20}, 12.5f},
    LimitCase{"reversing_full", {0, 0, -5}, 25},
    LimitCase{"crawling_full", {0, 0, 0.5f}, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Steering, RateCurveAndSpeedFactorLimitTheTurn) {
    SteerConfig s = PlainSteer();
    s.SteerLimitCurve = AnimationCurve::Constant(0, 100, 0.5f);
    s.EnableSteerLimit = false;  // the factor still scales the rate
    s.SteerChangeSpeedToVelocity = AnimationCurve::Constant(0, 180, 100);
    s.MinSpeedForHelp = 100;
    Build(s);
    control.horizontal = 1;
    SetLocalVelocity({0, 0, 20});
    Steps(1);
    // With the limit off the target is the full 25 degrees, so only the rate holds the angle back:
    // 100 degrees per second, times the factor 0.5, for one step.
    EXPECT_NEAR(car->CurrentSteerAngle, 0.5f * 100 * kStep, 1e-4f);
    // Holds the angle from before this step, which was still straight ahead.
    EXPECT_NEAR(car->PrevSteerAngle, 0, 1e-6f);
}

TEST_F(Steering, BlockedCarKeepsOnlyTheCounterSteerAndReleasesTheHandbrake) {
    Build();
    InGear(1);
    car->BlockControl = true;
    control.horizontal = -1;
    control.handBrake = true;
    Slide(10, 20);
    Steps(1);
    // The same 16 degrees as the 20-degree slide without input, so the full left request had no
    // effect.
    EXPECT_NEAR(car->CurrentSteerAngle, 16, 1e-3f);
    // The handbrake input is still held down; the block has to override it, and no wheel may keep
    // a brake torque.
    EXPECT_FALSE(car->InHandBrake());
    for (WheelCollider* wc : colliders) EXPECT_FLOAT_EQ(wc->brakeTorque, 0);
}

TEST_F(Steering, SteeringWheelModelFollowsTheSteerAngle) {
    CarSpec spec;
    spec.steer = PlainSteer();
    // Keeps the drift assist out, so the steering angle comes from the input alone.
    spec.steer.MinSpeedForHelp = 100;
    GameObject* model = GameObject::Create("SteeringWheelModel");
    // A tilted rest pose, so the test fails if turning the wheel overwrites the model's own
    // rotation.
    model->transform().SetLocalEulerAngles({20, 0, 0});
    spec.steerWheel = &model->transform();
    spec.steerWheelMaxAngle = 450;
    BuildCar(spec);
    control.horizontal = 1;
    Steps(1);
    // The rest tilt comes first in the product, so the 450 degrees at full lock turn about the
    // tilted column; the other order would turn the wheel about the parent's axis.
    const Quaternion expected = Quaternion::AngleAxis(20, Vector3::Right()) * Quaternion::AngleAxis(450, Vector3::Back());
    EXPECT_TRUE(model->transform().localRotation() == expected);
}

} // namespace
} // namespace tg::testing
