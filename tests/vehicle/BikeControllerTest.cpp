// The bike's additions to the car step, one rule at a time, on a bike whose physics the test plays
// itself: it writes the body's velocity, angular velocity and the wheels' contact, and reads what
// the bike commanded.

#include <gtest/gtest.h>

#include <string>

#include "VehicleFixture.h"
#include "vehicle/BikeController.h"

namespace tg::testing {
namespace {

constexpr float kWheelbase = 1.4f;  // m

class BikeWorld : public DrivetrainWorld {
protected:
    // A bike built in code: front wheel steers, rear wheel drives, COM markers 0.3 m ahead and
    // behind the centre of mass, the models the bike moves.
    BikeController* BuildBike(const BikeConfig& config = {}) {
        GameObject* root = GameObject::Create("TestBike");
        root->SetActive(false);
        root->SetLayer(8);
        body = root->AddComponent<Rigidbody>();
        body->SetMass(200);
        auto marker = [&](const char* name, Vector3 at) {
            GameObject* m = GameObject::Create(name, &root->transform());
            m->transform().SetLocalPosition(at);
            return &m->transform();
        };
        Transform* com = marker("COM", {0, 0.6f, 0});
        Transform* frontCom = marker("FrontCom", {0, 0.55f, 0.3f});
        Transform* rearCom = marker("RearCom", {0, 0.65f, -0.3f});
        GameObject* hull = GameObject::Create("Hull", &root->transform());
        hull->transform().SetLocalPosition({0, 0.6f, 0});
        MeshFilter* mf = hull->AddComponent<MeshFilter>();
        mf->generator.kind = "box";
        mf->generator.size = {0.4f, 0.6f, 1.8f};
        hull->AddComponent<MeshRenderer>();
        Transform* bar = marker("Handlebar", {0, 1.0f, 0.5f});
        GameObject* fork = GameObject::Create("FrontFork", bar);
        fork->transform().SetLocalPosition({0, -0.7f, 0.2f});
        Transform* arm = marker("RearFork", {0, 0.4f, -0.1f});

        bike = root->AddComponent<BikeController>();
        bike->Bike = config;
        bike->COM = Ref<Transform>(com);
        bike->FrontComPosition = Ref<Transform>(frontCom);
        bike->RearComPosition = Ref<Transform>(rearCom);
        bike->Handlebar = Ref<Transform>(bar);
        bike->FrontFork = Ref<Transform>(&fork->transform());
        bike->RearFork = Ref<Transform>(arm);
        bike->Gearbox.GearsRatio = {3, 2, 1.5f};
        bike->Gearbox.MainRatio = 3;
        car = bike;
        struct Spec { const char* name; float z; float steer; bool drive; };
        for (const Spec& s : {Spec{"Front", kWheelbase / 2, 1, false}, Spec{"Rear", -kWheelbase / 2, 0, true}}) {
            GameObject* w = GameObject::Create(s.name, &root->transform());
            w->transform().SetLocalPosition({0, 0.3f, s.z});
            WheelCollider* wc = w->AddComponent<WheelCollider>();
            BikeWheel* wheel = w->AddComponent<BikeWheel>();
            wheel->SteerPercent = s.steer;
            wheel->DriveWheel = s.drive;
            wheel->MaxBrakeTorque = 500;
            GameObject* view = GameObject::Create("View", &w->transform());
            wheel->WheelView = Ref<Transform>(&view->transform());
            bike->Wheels.push_back(Ref<Wheel>(wheel));
            wheels.push_back(wheel);
            colliders.push_back(wc);
        }
        bike->SetCarControl(&control);
        root->SetActive(true);
        return bike;
    }
    void SetGroundedWheels(bool front, bool rear) {
        colliders[0]->m_Grounded = front;
        colliders[1]->m_Grounded = rear;
    }
    // Angular velocity in the bike's axes, rad/s.
    Vector3 LocalSpin() const { return bike->transform().InverseTransformDirection(body->angularVelocity()); }
    Vector3 LocalCom(const char* marker) const {
        return bike->transform().InverseTransformPoint(bike->transform().Find(marker)->position());
    }
    Vector3 LocalVelocity() const { return bike->transform().InverseTransformDirection(body->velocity()); }

    BikeController* bike = nullptr;
};

struct CrashCase {
    const char* name;
    Vector3 before;     // m/s, local velocity the step before measured
    Vector3 after;      // m/s, local velocity at the step that is tested
    bool frontGrounded;
    bool rearGrounded;
    bool crashes;
};

class BikeCrash : public BikeWorld, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(BikeCrash, ByAChangeOfVelocityOrRollingBackTooFast) {
    const CrashCase& c = GetParam();
    BuildBike();
    int crashes = 0;
    bike->OnCrashAction.Subscribe(this, [&] { ++crashes; });
    bike->PrevVelocity = c.before;  // as the step before left it
    SetGroundedWheels(c.frontGrounded, c.rearGrounded);
    SetLocalVelocity(c.after);
    Steps(1);
    EXPECT_EQ(bike->InCrash(), c.crashes);
    EXPECT_EQ(crashes, c.crashes ? 1 : 0);
    EXPECT_EQ(bike->BlockControl, c.crashes);
    if (c.crashes) {
        // The rider's shift of the centre of mass goes with the crash.
        EXPECT_TRUE(body->centerOfMass() == LocalCom("COM"));
        // The blow is raised once; what follows is a crashed bike tumbling.
        SetLocalVelocity(c.before);
        Steps(1);
        SetLocalVelocity(c.after);
        Steps(1);
        EXPECT_EQ(crashes, 1);
    }
    bike->OnCrashAction.Unsubscribe(this);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BikeCrash,
    ::testing::Values(
        CrashCase{"stopped_dead_from_11_mps", {0, 0, 11}, {0, 0, 0}, true, true, true},
        CrashCase{"slowed_by_9_9_mps_in_a_step", {0, 0, 12}, {0, 0, 2.1f}, true, true, false},
        CrashCase{"knocked_sideways_by_10_5_mps", {0, 0, 8}, {10.5f, 0, 8}, true, true, true},
        CrashCase{"hard_landing_at_9_mps", {0, -9, 10}, {0, 0, 10}, true, true, false},
        CrashCase{"rolling_back_at_6_mps_on_the_rear_wheel", {0, 0, -6}, {0, 0, -6}, false, true, true},
        CrashCase{"rolling_back_at_6_mps_in_the_air", {0, 0, -6}, {0, 0, -6}, false, false, false},
        CrashCase{"rolling_back_at_4_9_mps_on_the_ground", {0, 0, -4.9f}, {0, 0, -4.9f}, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BikeWorld, ACrashBlocksTheControlsUntilAResetAndTheResetStartsAFreshVelocityHistory) {
    BuildBike();
    SetGroundedWheels(true, true);
    bike->PrevVelocity = {0, 0, 12};
    Steps(1);  // stopped dead from 12 m/s
    ASSERT_TRUE(bike->InCrash());
    const Vector3 spin = {0.3f, 0.2f, -0.7f};
    body->SetAngularVelocity(spin);
    control.acceleration = 1;
    control.horizontal = 1;
    control.pitch = 1;
    Steps(10);
    EXPECT_FLOAT_EQ(bike->CurrentAcceleration, 0);
    EXPECT_FLOAT_EQ(bike->CurrentSteerAngle, 0);
    EXPECT_TRUE(body->angularVelocity() == spin) << "a crashed bike is not balanced";
    EXPECT_TRUE(body->centerOfMass() == LocalCom("COM")) << "the rider's lean no longer moves it";

    bike->ResetVehicle();
    EXPECT_FALSE(bike->InCrash());
    EXPECT_FALSE(bike->BlockControl);
    EXPECT_TRUE(bike->PrevVelocity == Vector3::Zero());
    // The first step after the reset compares against rest: 9 m/s is not a blow, 11 m/s is.
    control = {};
    SetLocalVelocity({0, 0, 9});
    Steps(1);
    EXPECT_FALSE(bike->InCrash());
    bike->ResetVehicle();
    SetLocalVelocity({0, 0, 11});
    Steps(1);
    EXPECT_TRUE(bike->InCrash());
}

TEST_F(BikeWorld, AFreshBikeComparesItsFirstStepAgainstRest) {
    BuildBike();
    EXPECT_TRUE(bike->PrevVelocity == Vector3::Zero());
    SetGroundedWheels(true, true);
    SetLocalVelocity({0, 0, 10.5f});
    Steps(1);
    EXPECT_TRUE(bike->InCrash()) << "spawned moving faster than the blow limit";
}

TEST_F(BikeWorld, ReverseReachesItsTargetSpeedAtFiveMetresPerSecondSquaredAndHoldsIt) {
    BuildBike();
    SetGroundedWheels(true, true);
    control.brakeReverse = 1;
    Steps(1);
    ASSERT_EQ(bike->CurrentGear(), -1) << "the automatic box engages reverse from rest";
    EXPECT_NEAR(LocalVelocity().z, -0.1f, 1e-4f);
    // The rear wheel gets only the token torque that unsticks a standing wheel.
    EXPECT_FLOAT_EQ(colliders[1]->motorTorque, -0.001f);
    Steps(29);  // 0.6 s in all
    EXPECT_NEAR(LocalVelocity().z, -3, 1e-3f);
    SetDriveWheelRpm(-90);
    Steps(1);
    EXPECT_FLOAT_EQ(colliders[1]->motorTorque, 0) << "a turning rear wheel gets no torque in reverse";
    Steps(49);
    EXPECT_NEAR(LocalVelocity().z, -3, 1e-3f) << "held";

    // Released: the wheels still roll backwards, so the box holds reverse and the bike slows at
    // the same rate until it is below walking pace, where the box lets go.
    control.brakeReverse = 0;
    Steps(10);
    EXPECT_EQ(bike->CurrentGear(), -1);
    EXPECT_NEAR(LocalVelocity().z, -2, 1e-3f);
    Steps(13);
    EXPECT_LT(std::abs(LocalVelocity().z), 1.0f);
    EXPECT_EQ(bike->CurrentGear(), 0);
}

struct ComCase {
    const char* name;
    float pitchInput;
    float frontBelowRear;  // m, front wheel height below the rear
    const char* from;      // marker the centre of mass is drawn from
    float towardsCom;      // share of the way from it to COM
};

class BikeRiderLean : public BikeWorld, public ::testing::WithParamInterface<ComCase> {};

TEST_P(BikeRiderLean, MovesTheCentreOfMassOnTheGroundAndFadesOnSlopes) {
    const ComCase& c = GetParam();
    BuildBike();
    // Tilt the bike nose-down until the front wheel is the given height below the rear.
    const float pitch = std::asin(c.frontBelowRear / kWheelbase) * Mathf::Rad2Deg;
    bike->transform().SetRotation(Quaternion::Euler(pitch, 0, 0));
    SetGroundedWheels(false, true);
    control.pitch = c.pitchInput;
    Steps(1);
    const Vector3 expected = Vector3::Lerp(LocalCom(c.from), LocalCom("COM"), c.towardsCom);
    EXPECT_LT(Vector3::Distance(body->centerOfMass(), expected), 1e-4f);
    EXPECT_FLOAT_EQ(bike->AdditionalPitchAngular, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BikeRiderLean,
    ::testing::Values(ComCase{"forwards_on_flat_ground", 1, 0, "FrontCom", 0},
                      ComCase{"back_on_flat_ground", -1, 0, "RearCom", 0},
                      ComCase{"a_little_forwards_counts_fully", 0.1f, 0, "FrontCom", 0},
                      ComCase{"upright", 0, 0, "COM", 0},
                      ComCase{"forwards_half_a_metre_downhill", 1, 0.5f, "FrontCom", 0.5f},
                      ComCase{"forwards_a_metre_downhill_has_faded", 1, 1.0f, "COM", 0},
                      ComCase{"forwards_uphill_counts_fully", 1, -0.5f, "FrontCom", 0},
                      ComCase{"back_half_a_metre_uphill", -1, -0.5f, "RearCom", 0.5f},
                      ComCase{"back_downhill_counts_fully", -1, 0.5f, "RearCom", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BikeWorld, InTheAirThePitchAndSteeringInputsKeepSpeedingTheRotationUp) {
    BuildBike();
    SetGroundedWheels(false, false);
    control.pitch = 1;
    Steps(1);
    const Vector3 comBefore = body->centerOfMass();
    control.pitch = 1;
    for (int i = 1; i <= 5; ++i) {
        const float before = LocalSpin().x;
        Steps(1);
        EXPECT_NEAR(LocalSpin().x - before, 0.02f, 1e-5f) << "step " << i;
    }
    EXPECT_TRUE(body->centerOfMass() == comBefore) << "the centre of mass stays where the ground left it";

    // Pitch back and full right steering with the front wheel off the ground: pitch down the
    // other way and yaw about world up, 0.02 rad/s per step each.
    control.pitch = -1;
    control.horizontal = 1;
    SetGroundedWheels(false, true);
    const float yaw0 = body->angularVelocity().y;
    Steps(3);
    EXPECT_FLOAT_EQ(bike->AdditionalPitchAngular, 0) << "a wheel on the ground: no pitch help";
    EXPECT_NEAR(body->angularVelocity().y - yaw0, 0.06f, 1e-4f);
    SetGroundedWheels(true, true);
    const float yaw1 = body->angularVelocity().y;
    Steps(3);
    EXPECT_NEAR(body->angularVelocity().y, yaw1, 1e-5f) << "front wheel down: no yaw help";
}

struct LeanCase {
    const char* name;
    Vector3 euler;    // deg, the bike's rotation
    float lean;       // deg, measured
};

class BikeLean : public BikeWorld, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(BikeLean, IsTheRightSidesRiseAboveTheHorizontal) {
    const LeanCase& c = GetParam();
    BuildBike();
    bike->transform().SetRotation(Quaternion::Euler(c.euler));
    EXPECT_NEAR(bike->CurrentLean(), c.lean, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Measure, BikeLean,
                         ::testing::Values(LeanCase{"upright", {0, 0, 0}, 0},
                                           LeanCase{"right_side_up_20", {0, 0, 20}, 20},
                                           LeanCase{"leaning_right_35", {0, 0, -35}, -35},
                                           LeanCase{"heading_west_leaning_left_15", {0, -90, 15}, 15},
                                           LeanCase{"on_its_left_side", {0, 0, 90}, 90},
                                           LeanCase{"upside_down_reads_level", {0, 0, 180}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RollCase {
    const char* name;
    float roll;         // deg, the bike's current lean (Euler z)
    float speed;        // m/s forwards
    float horizontal;   // steering input
    float expectedSpin; // rad/s about the bike's forward axis after the step
};

class BikeRoll : public BikeWorld, public ::testing::WithParamInterface<RollCase> {};

TEST_P(BikeRoll, CommandsTheRollRateFromTheLeanErrorUpToTheLimit) {
    const RollCase& c = GetParam();
    BikeConfig config;
    // Lean 2 deg right per m/s of speed × steering fraction, from a 3 deg lean at straight ahead
    // (a designer's offset, to see that going straight reads SpeedRollAngle(0)).
    config.SpeedRollAngle = AnimationCurve::Linear(-20, 43, 20, -37);
    config.RollAngualrLimit = AnimationCurve::Linear(0, 2, 10, 4);  // rad/s against |error|, deg
    BuildBike(config);
    bike->Steer.EnableSteerLimit = false;
    bike->Steer.HelpDriftIntensity = 0;
    bike->Steer.SteerChangeSpeedToVelocity = AnimationCurve::Constant(0, 180, 1e6f);
    bike->transform().SetRotation(Quaternion::Euler(0, 0, c.roll));
    SetGroundedWheels(true, true);
    control.horizontal = c.horizontal;
    for (int i = 0; i < 3; ++i) {
        SetLocalVelocity({0, 0, c.speed});
        bike->PrevVelocity = {0, 0, c.speed};  // riding at this speed already
        body->SetAngularVelocity(Vector3::Zero());
        Steps(1);
    }
    EXPECT_NEAR(LocalSpin().z, c.expectedSpin, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BikeRoll,
    ::testing::Values(
        // Straight ahead the target is SpeedRollAngle(0) = 3 deg at any speed: the error of 3 is
        // held to the limit at 3, 2.6 rad/s.
        RollCase{"straight_at_5_mps_aims_at_the_curve_at_0", 0, 5, 0, 2.6f},
        RollCase{"straight_at_30_mps_the_same", 0, 30, 0, 2.6f},
        RollCase{"a_small_error_in_deg_is_the_rate_in_rad_per_s", 2, 5, 0, 1.0f},
        RollCase{"leaning_left_too_far_is_limited", 15, 10, 0, -4.0f},
        // 10 m/s at half lock: x = 5, target 3 - 10 = -7 deg; error -7 held to 3.4.
        RollCase{"half_right_at_10_mps_leans_right", 0, 10, 0.5f, -3.4f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BikeWorld, ADeadWheelEndsTheBalancing) {
    BuildBike();
    SetGroundedWheels(true, true);
    bike->transform().SetRotation(Quaternion::Euler(0, 0, 20));
    for (int i = 0; i < 100 && !wheels[0]->IsDead(); ++i) wheels[0]->SetDamage(1e6f);
    ASSERT_TRUE(wheels[0]->IsDead());
    body->SetAngularVelocity({0, 0, 0.5f});
    Steps(2);
    EXPECT_NEAR(LocalSpin().z, 0.5f, 1e-5f);
    EXPECT_FALSE(bike->InCrash());
}

TEST_F(BikeWorld, TheSwingArmGetsAPivotOfItsOwnOnCreation) {
    BuildBike();
    Transform* arm = bike->RearFork.Get();
    Transform* pivot = bike->RearForkParent.Get();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->gameObject().Name(), "RearFork_Parent");
    EXPECT_EQ(arm->parent(), pivot);
    EXPECT_EQ(pivot->parent(), &bike->transform());
    EXPECT_TRUE(pivot->localPosition() == Vector3(0, 0.4f, -0.1f));
    EXPECT_TRUE(arm->localPosition() == Vector3::Zero()) << "the arm kept its place";
    // Aimed at the wheel where it rests, the arm keeps its rest pose.
    const Vector3 q = pivot->InverseTransformPoint(bike->RearWheel()->transform().position());
    const Quaternion aim = bike->RearForkAwakeLockRotation * Quaternion::LookRotation(-q, Vector3::Up());
    EXPECT_LT(Quaternion::Angle(aim, Quaternion::Identity()), 0.01f);
}

} // namespace
} // namespace tg::testing
