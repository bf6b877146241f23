// Engine and gearbox rules, step by step, on a car whose physics the test plays itself.

#include <gtest/gtest.h>

#include <cmath>

#include "VehicleFixture.h"
#include "damage/DamageableObject.h"
#include "engine/core/Log.h"

namespace tg::testing {
namespace {

GearboxConfig FourSpeed(bool automatic) {
    GearboxConfig g;
    g.GearsRatio = {3, 2, 1.5f, 1};
    g.MainRatio = 4;
    g.ReversGearRatio = 3;
    g.AutomaticGearBox = automatic;
    return g;
}

EngineConfig FlatTorque() {
    EngineConfig e;
    e.MotorTorqueFromRpmCurve = AnimationCurve::Constant(0, 10, 1);
    return e;
}

class Gearbox : public DrivetrainWorld {
protected:
    CarController* Build(bool automatic) {
        CarSpec spec;
        spec.engine = FlatTorque();
        spec.gearbox = FourSpeed(automatic);
        return BuildCar(spec);
    }
    // Shifts by command with the box held manual meanwhile (an automatic box at rest would
    // release to neutral), waiting out each shift.
    void ShiftTo(int gear) {
        const bool automatic = car->Gearbox.AutomaticGearBox;
        car->Gearbox.AutomaticGearBox = false;
        for (int guard = 0; guard < 20 && car->CurrentGear() != gear; ++guard) {
            if (car->CurrentGear() < gear) car->NextGear(); else car->PrevGear();
            Steps(20);
        }
        car->Gearbox.AutomaticGearBox = automatic;
        ASSERT_EQ(car->CurrentGear(), gear);
    }
    float DriveTorque(size_t i = 0) const { return colliders[i]->motorTorque; }
};

TEST_F(Gearbox, OverallRatiosPerGearIndexAndTheTopGear) {
    Build(false);
    EXPECT_EQ(car->AllGearsRatio, (std::vector<float>{-12, 0, 12, 8, 6, 4}));
    EXPECT_EQ(car->DriveWheels.size(), 2u);
    EXPECT_FLOAT_EQ(car->MaxMotorTorque, 75);  // 150 N·m over two driven wheels
    ShiftTo(4);
    EXPECT_EQ(car->CurrentGear(), 4);
    car->NextGear();
    EXPECT_EQ(car->CurrentGear(), 4);
    EXPECT_FALSE(car->InChangeGear());
}

TEST_F(Gearbox, ShiftCommandsAndTheirEvents) {
    Build(false);
    CarEventRecorder events(car);
    car->PrevGear();            // neutral -> reverse
    EXPECT_EQ(car->CurrentGear(), -1);
    Steps(20);
    car->PrevGear();            // nothing below reverse
    EXPECT_EQ(car->CurrentGear(), -1);
    car->NextGear();            // -> neutral, shift running
    car->NextGear();            // refused while shifting
    EXPECT_EQ(car->CurrentGear(), 0);
    Steps(20);
    car->NextGear();
    EXPECT_EQ(car->CurrentGear(), 1);
    EXPECT_EQ(events.gears, (std::vector<int>{-1, 0, 1}));
}

TEST_F(Gearbox, NoDriveDuringTheUpshiftTime) {
    Build(false);
    ShiftTo(1);
    control.acceleration = 1;
    car->NextGear();
    // 0.3 s of shift at 0.02 s per step: at least the first 15 steps give no torque (the 16th
    // may still see a float remainder of the timer), and the drive is back right after.
    for (int i = 0; i < 15; ++i) {
        Steps(1);
        EXPECT_FLOAT_EQ(DriveTorque(), 0) << "step " << i;
    }
    Steps(2);
    EXPECT_GT(DriveTorque(), 0);
}

TEST_F(Gearbox, AutomaticEngagesReverseAtOnceFromRestAndReleasesIt) {
    Build(true);
    SetGrounded(true);
    CarEventRecorder events(car);
    control.brakeReverse = 1;
    Steps(1);
    EXPECT_EQ(car->CurrentGear(), -1);
    EXPECT_FALSE(car->InChangeGear());
    Steps(1);
    // In automatic reverse the pedals swap: the brake/reverse pedal drives backwards.
    EXPECT_FLOAT_EQ(car->CurrentAcceleration, 1);
    EXPECT_FLOAT_EQ(car->CurrentBrake, 0);
    EXPECT_LT(DriveTorque(), 0);
    control.brakeReverse = 0;
    Steps(1);
    EXPECT_EQ(car->CurrentGear(), 0);
    EXPECT_EQ(events.gears, (std::vector<int>{-1, 0}));
    EXPECT_EQ(events.backfires, 0);
}

TEST_F(Gearbox, AutomaticInReverseTheAcceleratorBrakes) {
    Build(true);
    SetGrounded(true);
    control.brakeReverse = 1;
    Steps(2);
    control.brakeReverse = 0;
    control.acceleration = 0.6f;
    SetLocalVelocity({0, 0, -3});  // still rolling backwards
    SetWheelRpm(-100);
    Steps(1);
    EXPECT_EQ(car->CurrentGear(), -1);
    EXPECT_FLOAT_EQ(car->CurrentBrake, 0.6f);
    EXPECT_FLOAT_EQ(car->CurrentAcceleration, 0);
}

TEST_F(Gearbox, AutomaticStartsInFirstOnThrottle) {
    Build(true);
    SetGrounded(true);
    control.acceleration = 1;
    Steps(1);
    EXPECT_EQ(car->CurrentGear(), 1);
}

// A gear list no box can use is refused at creation with an error, the standard box stands in,
// and throttle puts the car in a gear that exists (no read past the ratio table).
TEST_F(Gearbox, UnusableGearListsFallBackToTheStandardBox) {
    const std::vector<std::vector<float>> lists = {{}, {2, -1}, {std::nanf(""), 1}, std::vector<float>(13, 1.0f)};
    for (const auto& list : lists) {
        SCOPED_TRACE(::testing::PrintToString(list));
        LogRecorder log;
        CarSpec spec;
        spec.engine = FlatTorque();
        spec.gearbox = FourSpeed(true);
        spec.gearbox.GearsRatio = list;
        BuildCar(spec);
        EXPECT_TRUE(log.Contains("Gearbox.GearsRatio needs"));
        EXPECT_EQ(car->Gearbox.GearsRatio, GearboxConfig{}.GearsRatio);
        EXPECT_EQ(car->AllGearsRatio.size(), GearboxConfig{}.GearsRatio.size() + 2);
        SetGrounded(true);
        control.acceleration = 1;
        Steps(30);
        EXPECT_GE(car->CurrentGear(), 1);
        EXPECT_LE(car->CurrentGear(), static_cast<int>(car->AllGearsRatio.size()) - 2);
        DestroyImmediate(&car->gameObject());
        car = nullptr;
    }
}

TEST_F(Gearbox, SpinningDriveWheelBlocksUpshifts) {
    Build(true);
    ShiftTo(1);
    SetLocalVelocity({0, 0, 10});
    control.acceleration = 1;
    SetGrounded(true, 0.8f);
    SetDriveWheelRpm(7000.0f / 12.0f);  // the engine follows the wheels up to the limiter
    Steps(100);
    EXPECT_EQ(car->CurrentGear(), 1);
    SetGrounded(true, 0.0f);
    Steps(10);
    EXPECT_GE(car->CurrentGear(), 2);
}

struct DownshiftCase {
    const char* name;
    int gear;
    float engineRpm;   // rpm the engine holds (the wheels are set to match it)
    int expected;
};

class Downshift : public Gearbox, public ::testing::WithParamInterface<DownshiftCase> {};

TEST_P(Downshift, ByEngineSpeed) {
    const DownshiftCase& c = GetParam();
    Build(false);
    ShiftTo(c.gear);
    car->Gearbox.AutomaticGearBox = true;
    SetGrounded(true);
    SetLocalVelocity({0, 0, 5});  // moving: the standstill release stays out of the way
    const float ratio = car->AllGearsRatio[static_cast<size_t>(c.gear + 1)];
    SetDriveWheelRpm(c.engineRpm / ratio);
    car->EngineRPM = c.engineRpm;
    Steps(1);
    EXPECT_EQ(car->CurrentGear(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Automatic, Downshift, ::testing::Values(
    // In first only below idle: 2000 rpm holds, a stalling 600 rpm drops to neutral (the check
    // then reads 6500 > 0 + 500).
    DownshiftCase{"first_holds_at_2000", 1, 2000, 1},
    DownshiftCase{"first_drops_to_neutral_below_idle", 1, 600, 0},
    // Third (ratio 6) to second (ratio 8): predicted = rpm / 6 × 8 + 500.
    DownshiftCase{"third_drops_at_3000", 3, 3000, 2},
    DownshiftCase{"third_holds_at_4700", 3, 4700, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gearbox, OverspeedingDriveWheelGetsNoForwardTorque) {
    Build(false);
    ShiftTo(1);
    control.acceleration = 1;
    SetGrounded(true);
    SetDriveWheelRpm(100);
    Steps(5);
    ASSERT_GT(DriveTorque(0), 0);
    // e = EngineRPM / 12 and m = 400 / 12: a wheel at or past |e| + m turns faster than the
    // engine can follow and is held back.
    colliders[0]->m_Rpm = car->EngineRPM / 12.0f + 400.0f / 12.0f + 50.0f;
    Steps(1);
    EXPECT_LE(DriveTorque(0), 0);
    EXPECT_GT(DriveTorque(1), 0);
}

class EngineRules : public DrivetrainWorld {};

TEST_F(EngineRules, NeutralAtFullThrottleRevsToTheCutOffWithBackfires) {
    CarSpec spec;
    spec.gearbox.AutomaticGearBox = false;  // an automatic box would engage first gear
    BuildCar(spec);
    CarEventRecorder events(car);
    control.acceleration = 1;
    int cuts = 0;
    float peak = 0;
    bool wasCut = false;
    for (int i = 0; i < 500; ++i) {
        Steps(1);
        peak = Mathf::Max(peak, car->EngineRPM);
        if (car->InCutOff && !wasCut) ++cuts;
        // Through a running cut the engine does no work (the step that starts one still shows
        // the load it had before hitting the limiter).
        if (car->InCutOff && wasCut) {
            EXPECT_FLOAT_EQ(car->EngineLoad, 0);
        }
        wasCut = car->InCutOff;
    }
    EXPECT_EQ(car->CurrentGear(), 0);
    EXPECT_GE(peak, car->Engine.CutOffRPM);
    EXPECT_LT(peak, car->Engine.MaxRPM);
    EXPECT_GT(cuts, 20);
    // About one cut in five backfires (the default probability 0.2).
    EXPECT_GT(events.backfires, cuts / 10);
    EXPECT_LT(events.backfires, cuts / 2);
}

TEST_F(EngineRules, WornEngineLimitsTheThrottle) {
    CarSpec spec;
    spec.engineDamageable = true;
    BuildCar(spec);
    enginePart->SetDamage(60);
    control.acceleration = 1;
    Steps(1);
    EXPECT_NEAR(car->EngineHealth(), 0.4f, 1e-6f);
    EXPECT_NEAR(car->CurrentAcceleration, 0.4f, 1e-6f);
}

TEST_F(EngineRules, BlockedControlIgnoresEveryInput) {
    CarSpec spec;
    spec.engine.EnableBoost = true;
    BuildCar(spec);
    car->BlockControl = true;
    control = {};
    control.acceleration = 1;
    control.brakeReverse = 1;
    control.handBrake = true;
    control.boost = true;
    control.horizontal = 1;
    Steps(5);
    EXPECT_FLOAT_EQ(car->CurrentAcceleration, 0);
    EXPECT_FLOAT_EQ(car->CurrentBrake, 0);
    EXPECT_FALSE(car->InHandBrake());
    EXPECT_FALSE(car->InBoost);
    EXPECT_FLOAT_EQ(car->BoostAmount, car->Engine.BoostAmount);
    EXPECT_FLOAT_EQ(car->HorizontalControl(), 0);
    for (WheelCollider* wc : colliders) EXPECT_FLOAT_EQ(wc->brakeTorque, 0);
}

TEST_F(EngineRules, WithoutControlSourceTheCarIdles) {
    BuildCar(CarSpec{});
    car->SetCarControl(nullptr);
    Steps(50);
    EXPECT_FLOAT_EQ(car->CurrentAcceleration, 0);
    EXPECT_NEAR(car->EngineRPM, car->MinRPM(), 100);
}

TEST_F(EngineRules, DeadDriveWheelsLeaveTheEngineOnIdleWheelSpeed) {
    CarSpec spec;
    spec.gearbox = FourSpeed(false);
    BuildCar(spec);
    car->NextGear();
    Steps(20);
    for (Wheel* w : wheels) {
        if (w->DriveWheel) w->Kill();
    }
    Steps(1);
    // w = MinRPM, so the target is 700 × 12, held at MaxRPM.
    EXPECT_FLOAT_EQ(car->TargetRPM, car->MaxRPM());
}

TEST_F(EngineRules, TurboBleedsOffBelowAFifthOfThrottle) {
    CarSpec spec;
    spec.engine.EnableTurbo = true;
    spec.gearbox.AutomaticGearBox = false;
    BuildCar(spec);
    control.acceleration = 1;
    Steps(60);
    const float spooled = car->CurrentTurbo;
    ASSERT_GT(spooled, 0.3f);
    control.acceleration = 0.15f;
    Steps(1);
    // Towards 0 with factor TurboDecreaseSpeed × step = 10 × 0.02.
    EXPECT_NEAR(car->CurrentTurbo, spooled * 0.8f, 1e-4f);
}

TEST_F(EngineRules, BoostSpendsTheLastPartialStepThenStops) {
    CarSpec spec;
    spec.engine.EnableBoost = true;
    spec.engine.BoostAmount = 0.05f;  // two and a half steps
    BuildCar(spec);
    control.boost = true;
    Steps(2);
    EXPECT_TRUE(car->InBoost);
    EXPECT_NEAR(car->BoostAmount, 0.01f, 1e-6f);
    Steps(1);
    EXPECT_TRUE(car->InBoost);
    EXPECT_FLOAT_EQ(car->BoostAmount, 0);
    Steps(1);
    EXPECT_FALSE(car->InBoost);
}

TEST_F(EngineRules, BoostAndTurboRaiseTheTorqueFactor) {
    CarSpec spec;
    spec.engine = FlatTorque();
    spec.engine.EnableBoost = true;
    BuildCar(spec);
    car->CurrentTurbo = 0.5f;
    car->InBoost = true;
    // 1 × (1 + 0.5 × 0.2) × (1 + 1)
    EXPECT_FLOAT_EQ(car->CurrentMotorTorque(), 2.2f);
}

TEST_F(EngineRules, ResetIdlesTheEngineInNeutral) {
    CarSpec spec;
    spec.gearbox = FourSpeed(false);
    BuildCar(spec);
    car->NextGear();
    car->EngineRPM = 5000;
    car->ResetVehicle();
    EXPECT_FLOAT_EQ(car->EngineRPM, 700);
    EXPECT_EQ(car->CurrentGear(), 0);
}

TEST_F(EngineRules, NonFiniteControlValuesReadAsReleased) {
    BuildCar(CarSpec{});
    control.acceleration = std::nanf("");
    control.brakeReverse = 5;
    control.horizontal = std::nanf("");
    Steps(1);
    EXPECT_FLOAT_EQ(car->CurrentAcceleration, 0);
    EXPECT_FLOAT_EQ(car->CurrentBrake, 1);
    EXPECT_FLOAT_EQ(car->HorizontalControl(), 0);
}

TEST_F(EngineRules, DestroyedControlSourceReadsAbsent) {
    BuildCar(CarSpec{});
    struct SourceComponent : Behaviour, PlainCarControl {
        const char* TypeName() const override { return "SourceComponent"; }
    };
    GameObject* driver = GameObject::Create("Driver");
    auto* source = driver->AddComponent<SourceComponent>();
    source->acceleration = 1;
    car->SetCarControl(source);
    EXPECT_EQ(car->CarControl(), source);
    DestroyImmediate(driver);
    EXPECT_EQ(car->CarControl(), nullptr);
    Steps(1);
    EXPECT_FLOAT_EQ(car->CurrentAcceleration, 0);
}

} // namespace
} // namespace tg::testing
