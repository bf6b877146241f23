// How the computer drivers turn what they see into a target speed, pedals and a lateral offset.
#include <gtest/gtest.h>

#include <limits>

#include "ai/AIDriving.h"
#include "ai/DriftAIControl.h"
#include "ai/PursuitAIControl.h"
#include "ai/RaceAIControl.h"

using namespace tg;

namespace {

// One row per heading angle and speed limit. The name is printed only when the row fails, so it
// has to say which rule broke.
struct SpeedCase {
    const char* name;
    float angle;   // deg
    float limit;   // m/s
    float expected;
};

// The rows describe a V over the absolute angle: the limit at 0°, MinSpeed at 30°, the limit again
// from 60° on. At 15° with a limit of 46 the result is half-way between 6 and 46, which is 26.
TEST(RaceTargetSpeed, FallsToMinSpeedAtTheLookAngleAndRecoversBeyondIt) {
    const BaseAIConfig c;  // MinSpeed 6, MaxSpeed 80, LookAngleSppedFactor 30
    const SpeedCase cases[] = {
        {"straight ahead runs at the limit", 0, 40, 40},
        {"half the look angle is half-way", 15, 46, 26},
        {"the look angle itself is MinSpeed", 30, 40, 6},
        {"a left turn counts like a right one", -30, 40, 6},
        {"twice the look angle is the full limit again", 60, 40, 40},
        {"beyond twice the look angle stays at the limit", 120, 40, 40},
        {"a limit above MaxSpeed is capped", 0, 150, 80},
        {"a limit below MinSpeed still drives at MinSpeed", 0, 2, 6},
    };
    // TargetSpeed is called on the class with a config, so these rows need neither a scene nor a
    // car.
    for (const auto& k : cases) EXPECT_NEAR(RaceAIControl::TargetSpeed(k.angle, k.limit, c), k.expected, 1e-4f) << k.name;
}

struct TrafficCase {
    const char* name;
    float aggressiveness;
    float gap;       // m
    // The result lies between the body's 10 m/s and the driver's own 30 m/s, so 20 is the exact
    // middle.
    float expected;  // target 30 m/s, body ahead at 10 m/s
};

// Two effects are pinned apart. With aggressiveness 0 the gap alone decides: 9.5 m is half-way
// from 2 m to 17 m, so the speed is half-way from 10 to 30. Up close aggressiveness alone decides:
// 0 gives 10, 0.5 gives 20 and 1 gives 30.
TEST(RaceTrafficSpeed, GivesWayByAggressivenessAndGap) {
    const TrafficCase cases[] = {
        {"timid driver within 2 m matches the body", 0.0f, 1.0f, 10},
        {"timid driver at exactly 2 m matches the body", 0.0f, 2.0f, 10},
        {"timid driver half-way relaxes half-way", 0.0f, 9.5f, 20},
        {"timid driver beyond reach + 2 m ignores it", 0.0f, 17.0f, 30},
        {"aggressive driver never slows", 1.0f, 0.5f, 30},
        {"default driver within 2 m splits the difference", 0.5f, 0.0f, 20},
    };
    for (const auto& k : cases) {
        // A fresh config for each row keeps one row's aggressiveness out of the next.
        RaceAIConfig c;
        c.Aggressiveness = k.aggressiveness;
        EXPECT_NEAR(RaceAIControl::TrafficSpeed(30, 10, k.gap, c), k.expected, 1e-4f) << k.name;
    }
}

// A body the probes lost, by where it stands from a car 1.8 m wide and 4.4 m long whose probes
// reach 100 m: its speed still caps the driver's while it is in the lane, its side is kept while
// it is beside the lane and ahead, and it is forgotten once passed, far aside or out of reach.
TEST(RaceLostBody, StaysAheadUntilPassedOrClear) {
    using Sight = RaceAIControl::Sight;
    struct Case {
        const char* name;
        // Position in the driver's own frame: x to the right, z forward, in metres.
        Vector3 local;
        Sight sight;
        // Free distance along the road, not between centres: 30 m ahead less the 4.4 m car length
        // is 25.6 m. It stops at 0 once the two overlap lengthwise, as with z = 2.
        float gap;
    };
    const Case cases[] = {
        {"on the line 30 m ahead", {0, 0, 30}, Sight::InLane, 25.6f},
        {"half a width aside", {0.9f, 0, 30}, Sight::InLane, 25.6f},
        {"its corner in the way", {-2.0f, 0, 12}, Sight::InLane, 7.6f},
        {"alongside and touching", {1.5f, 0, 2}, Sight::InLane, 0},
        {"beside the lane, still ahead", {2.8f, 0, 30}, Sight::Aside, 25.6f},
        {"beside the lane on the left", {-4.0f, 0, 10}, Sight::Aside, 5.6f},
        {"far aside", {6.0f, 0, 30}, Sight::Gone, 25.6f},
        {"passed", {0.5f, 0, -0.5f}, Sight::Gone, 0},
        {"beyond the probes' reach", {0, 0, 110}, Sight::Gone, 105.6f},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a call that left the gap unwritten would fail. The
        // gap is checked for bodies that are Gone too.
        float gap = -1;
        EXPECT_EQ(RaceAIControl::SightOf(c.local, {1.8f, 1.4f, 4.4f}, 100, gap), c.sight) << c.name;
        EXPECT_NEAR(gap, c.gap, 1e-4f) << c.name;
    }
}

// At a gap of 1 m a timid driver takes on the body's speed, which here would be 50. The target of
// 20 has to win, because traffic may only lower it.
TEST(RaceTrafficSpeed, NeverRaisesTheTargetBehindAFasterBody) {
    RaceAIConfig c;
    c.Aggressiveness = 0;
    EXPECT_FLOAT_EQ(RaceAIControl::TrafficSpeed(20, 50, 1.0f, c), 20);
}

// The main probes are ordered left front, right front, nose; the flank probes left, right. Offsets
// are negative to the left of the line and positive to the right.
struct LateralCase {
    const char* name;
    std::array<bool, 3> main;
    // Rows put 0 for a probe that hit nothing, so a distance counts only together with its hit
    // flag. Read alone, 0 would look like the nearest obstacle.
    std::array<float, 3> distance;
    std::array<bool, 2> flank;
    float current;
    float expected;  // zone: 3 m left, 4 m right
};

// A front hit sends the car to the far edge of the zone, 4 or -3. With the front clear, the flank
// on the side it would return across decides: at offset 2 a busy left flank holds it at 2, while a
// busy right flank lets it go back to 0.
TEST(RaceLateralTarget, PicksTheSideAwayFromWhatTheProbesSee) {
    const LateralCase cases[] = {
        {"left front hit moves to the right edge", {true, false, false}, {5, 0, 0}, {false, false}, 0, 4},
        {"right front hit moves to the left edge", {false, true, false}, {0, 5, 0}, {false, false}, 0, -3},
        {"both hit, left nearer, goes right", {true, true, false}, {3, 6, 0}, {false, false}, 0, 4},
        {"both hit, right nearer, goes left", {true, true, false}, {6, 3, 0}, {false, false}, 0, -3},
        {"nose hit keeps going right when already right", {false, false, true}, {0, 0, 4}, {false, false}, 0.5f, 4},
        {"nose hit on the line goes left", {false, false, true}, {0, 0, 4}, {false, false}, 0, -3},
        {"all clear and left flank clear: back to the line from the right", {false, false, false}, {}, {false, true}, 2, 0},
        {"all clear and right flank clear: back to the line from the left", {false, false, false}, {}, {true, false}, -2, 0},
        {"left flank still busy: stays right", {false, false, false}, {}, {true, false}, 2, 2},
        {"right flank still busy: stays left", {false, false, false}, {}, {false, true}, -2, -2},
    };
    for (const auto& k : cases) {
        RaceAIControl::ProbeView v;
        v.main = k.main;
        v.mainDistance = k.distance;
        v.additional = k.flank;
        EXPECT_FLOAT_EQ(RaceAIControl::LateralTarget(v, k.current, 3, 4, 5), k.expected) << k.name;
    }
}

// The last argument, 5 in the table above, is 0 here. The left hit at 2 m is still nearer than the
// right one at 8 m, so the car goes to the right edge; a result that became not-a-number would
// fail the comparison.
TEST(RaceLateralTarget, BothHitWithoutLookAheadStillChoosesByDistance) {
    RaceAIControl::ProbeView v;
    v.main = {true, true, false};
    v.mainDistance = {2, 8, 0};
    EXPECT_FLOAT_EQ(RaceAIControl::LateralTarget(v, 0, 3, 4, 0), 4);
}

TEST(RaceOffset, MovesAtTheRateAndNeverLeavesTheZone) {
    const RaceAIConfig c;  // ChangeHorizontalOffsetSpeed 3 m/s
    // Free road: 0.2 × 3 m/s × 0.02 s = 0.012 m per step.
    EXPECT_NEAR(RaceAIControl::StepOffset(0, 4, 0.2f, 0.02f, 3, 4, c), 0.012f, 1e-6f);
    // Never overshoots the target.
    EXPECT_FLOAT_EQ(RaceAIControl::StepOffset(3.999f, 4, 1.0f, 0.02f, 3, 4, c), 4);
    // A zone narrowed under the car pulls it in at once.
    EXPECT_FLOAT_EQ(RaceAIControl::StepOffset(3, 3, 0.2f, 0.02f, 1, 1.5f, c), 1.5f);
    // A zone of width 0 on both sides keeps the car on the line.
    EXPECT_FLOAT_EQ(RaceAIControl::StepOffset(0, 4, 1.0f, 0.02f, 0, 0, c), 0);
    // The same pull from the left side: 2 m are closed in one step, although the rate alone would
    // allow only 0.06 m.
    EXPECT_FLOAT_EQ(RaceAIControl::StepOffset(-2, -3, 1.0f, 0.02f, 0, 0, c), 0);
}

struct PedalCase {
    const char* name;
    float angle;        // deg, absolute heading error
    // Negative means too fast: -0.5 is a target of half the present speed.
    float speedError;   // target / speed − 1
    float vertical;
    bool handBrake;
};

// The same error gives different pedals on either side of 15°. At 14° an error of -0.5 brakes by
// 0.5; at 16° an error of -0.3 leaves the pedal at 0 and pulls the handbrake. The 20 % bound is
// strict, so -0.2 only coasts.
TEST(DriftPedals, SharpTurnsNeverBrakeWithThePedalAndSlideWhenTooFast) {
    const BaseAIConfig c;  // LookAngleSppedFactor 30: drift steps beyond 15°
    const PedalCase cases[] = {
        {"grip step may brake with the pedal", 14, -0.5f, -0.5f, false},
        {"grip step clamps full braking", 14, -3.0f, -1.0f, false},
        {"drift step just too fast coasts", 16, -0.1f, 0.0f, false},
        {"drift step more than 20 % too fast pulls the handbrake", 16, -0.3f, 0.0f, true},
        {"drift step exactly 20 % too fast does not", 16, -0.2f, 0.0f, false},
        {"drift step too slow accelerates", 16, 0.4f, 0.4f, false},
        {"drift step far too slow is full throttle", 40, 5.0f, 1.0f, false},
    };
    for (const auto& k : cases) {
        const auto p = DriftAIControl::DriftPedals(k.angle, k.speedError, c);
        EXPECT_FLOAT_EQ(p.vertical, k.vertical) << k.name;
        EXPECT_EQ(p.handBrake, k.handBrake) << k.name;
        // Repeats the rule apart from the expected values, so a row added later with a negative
        // pedal beyond 15° fails even if its expectation agrees with the code.
        if (k.angle > 15) {
            EXPECT_GE(p.vertical, 0.0f) << k.name;
        }
    }
}

// The same V as the race driver's, without a limit argument: 6 m/s at 30° and full speed again
// from 60°, still holding at 170°.
TEST(DriftTargetSpeed, PowersThroughVerySharpTurns) {
    const BaseAIConfig c;
    EXPECT_FLOAT_EQ(DriftAIControl::TargetSpeed(0, c), 80);
    EXPECT_FLOAT_EQ(DriftAIControl::TargetSpeed(30, c), 6);
    EXPECT_FLOAT_EQ(DriftAIControl::TargetSpeed(60, c), 80);
    EXPECT_FLOAT_EQ(DriftAIControl::TargetSpeed(170, c), 80);
}

// Linear over the reach: at 7.5 of 15 m the result is 12 + (30 - 12) × 0.5 = 21. Beyond the reach
// it stays at the driver's own 30.
TEST(DriftTrafficSpeed, BodyAheadCapsAtItsSpeedWhenTouchingAndStopsMatteringAtReach) {
    const DriftAIConfig c;  // reach 15 m
    EXPECT_FLOAT_EQ(DriftAIControl::TrafficSpeed(30, 12, 0, c), 12);
    EXPECT_FLOAT_EQ(DriftAIControl::TrafficSpeed(30, 12, 7.5f, c), 21);
    EXPECT_FLOAT_EQ(DriftAIControl::TrafficSpeed(30, 12, 15, c), 30);
    EXPECT_FLOAT_EQ(DriftAIControl::TrafficSpeed(30, 12, 40, c), 30);
}

// Waiting needs both a target behind, with negative z, and a clear speed advantage: 20 against 12
// m/s is enough, 13 against 12 is not. As soon as z turns positive the chaser stops waiting,
// however fast the target is.
TEST(PursuitLetsPass, OnlyATargetComingUpFromBehindFasterThanTheChaser) {
    struct Case {
        const char* name;
        Vector3 local;   // the target in the chaser's frame
        float along;     // its speed along the chaser's heading, m/s
        float own;       // the chaser's speed, m/s
        bool waits;
    };
    const Case cases[] = {
        {"coming up behind a waiting patrol", {-3, 0, -25}, 20, 0, true},
        {"coming up behind a slow chaser", {0, 0, -10}, 20, 12, true},
        {"behind but no faster than the chaser", {0, 0, -10}, 13, 12, false},
        {"behind and standing", {0, 0, -10}, 0, 0, false},
        {"behind and going away", {0, 0, -10}, -15, 0, false},
        {"past it", {-3, 0, 1}, 20, 0, false},
        {"ahead", {0, 0, 30}, 20, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PursuitAIControl::LetsPass(c.local, c.along, c.own), c.waits) << c.name;
}

// The flag overrides the angle: at heading error 0 the target speed is 6 with the target behind
// and 80 without.
TEST(PursuitTargetSpeed, TargetBehindMeansMinSpeedWhileTurning) {
    const BaseAIConfig c;
    EXPECT_FLOAT_EQ(PursuitAIControl::TargetSpeed(0, true, c), 6);
    EXPECT_FLOAT_EQ(PursuitAIControl::TargetSpeed(0, false, c), 80);
    EXPECT_FLOAT_EQ(PursuitAIControl::TargetSpeed(30, false, c), 6);
}

struct PedalDemandCase {
    const char* name;
    float target, speed, expected;
};

// The demand is target / speed - 1, clamped to ±1: 11 / 10 - 1 = 0.1 and 10 / 20 - 1 = -0.5. A
// speed of 0 cannot be divided by, so the two standing rows fix the answer by the target alone.
TEST(PedalDemand, RelativeSpeedErrorClampedAndSafeAtAStandstill) {
    const PedalDemandCase cases[] = {
        {"standing with a target is full throttle", 10, 0, 1},
        {"standing with a zero target is no pedal", 0, 0, 0},
        {"half the target speed", 20, 10, 1},
        {"a tenth too slow", 11, 10, 0.1f},
        {"twice too fast brakes half", 10, 20, -0.5f},
        {"zero target at speed brakes fully", 0, 20, -1},
        {"not a number target gives no pedal", std::numeric_limits<float>::quiet_NaN(), 10, 0},
    };
    // A not-a-number result would fail here as well, since it is never within the tolerance.
    for (const auto& k : cases) EXPECT_NEAR(AIDriving::PedalDemand(k.target, k.speed), k.expected, 1e-6f) << k.name;
}

// Error times gain over the largest steering angle: 5 × 2 / 25 = 0.4. At 40° this would be 3.2 and
// is held at 1; a largest angle of 0 yields 0 instead of a division by zero.
TEST(SteerValue, ScalesTheHeadingErrorByTheGainAndClamps) {
    EXPECT_FLOAT_EQ(AIDriving::SteerValue(5, 25, 2), 0.4f);
    EXPECT_FLOAT_EQ(AIDriving::SteerValue(-5, 25, 2), -0.4f);
    EXPECT_FLOAT_EQ(AIDriving::SteerValue(40, 25, 2), 1);
    EXPECT_FLOAT_EQ(AIDriving::SteerValue(10, 0, 2), 0);  // a car that cannot steer
}

// A driver whose pedals a test sets through the combined pedal value.
class PedalProbe final : public RaceAIControl {
public:
    using RaceAIControl::SetVertical;
};

// Reading is not the inverse of writing: -0.5 reads back as 0.5, so storing the value that was
// read would turn braking into acceleration.
TEST(DriverPedals, WritingVerticalSplitsItAndReadingItBackGivesTheSum) {
    struct Row { float write, acceleration, brakeReverse, readBack; };
    const Row rows[] = {
        {-0.5f, 0, 0.5f, 0.5f},  // the brake half: the sum reads back positive
        {0.7f, 0.7f, 0, 0.7f},
        {-1, 0, 1, 1},
        {0, 0, 0, 0},
    };
    // One driver serves all rows, so each write must also release the other pedal: after -0.5,
    // writing 0.7 has to bring the brake back to 0.
    PedalProbe driver;
    for (const Row& r : rows) {
        driver.SetVertical(r.write);
        EXPECT_FLOAT_EQ(driver.Acceleration(), r.acceleration) << r.write;
        EXPECT_FLOAT_EQ(driver.BrakeReverse(), r.brakeReverse) << r.write;
        EXPECT_FLOAT_EQ(driver.Vertical(), r.readBack) << r.write;
    }
}

} // namespace
