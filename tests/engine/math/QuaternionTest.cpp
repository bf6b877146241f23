// Rotations: the Euler convention, look rotation, blends and the turn directions the game relies on.

#include <gtest/gtest.h>

#include "engine/math/Rows.h"

#include "engine/math/Quaternion.h"
#include "engine/math/Mathf.h"
#include "engine/math/Near.h"

using tg::Quaternion;
using tg::Vector3;

namespace {

// Checks quaternions mostly through tables: a row goes from its array through `ValuesIn` into a
// `TEST_P` body, which computes the rotation and compares it with the row's answer. `SameRotation`
// is used where q and −q are equally right, `SameAngles` where angles may differ by full turns,
// and `Near` for turned vectors. These direction constants must stay above the tables that use
// them, since globals in one file are initialised in order of definition. Rows need a `name`
// member because `RowName` builds the test names from it.
const Vector3 kFwd = Vector3::Forward(), kUp = Vector3::Up(), kRight = Vector3::Right();

// One case: the `euler` angles in degrees turn `input` into `expected`.
struct EulerTurn {
    const char* name;
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

// Worked by hand from R = Ry · Rx · Rz; the two-angle rows tell the turn order apart.
const EulerTurn kEulerTurns[] = {
    {"positive x tilts forward down", {90, 0, 0}, kFwd, {0, -1, 0}},
    {"positive x tilts up towards forward", {90, 0, 0}, kUp, {0, 0, 1}},
    {"positive y turns forward to the right", {0, 90, 0}, kFwd, {1, 0, 0}},
    {"positive z turns right up", {0, 0, 90}, kRight, {0, 1, 0}},
    {"small x tilt dips the nose", {10, 0, 0}, kFwd, {0, -0.173648f, 0.984808f}},
    {"z before y: up rolls left, then yaws to forward", {0, 90, 90}, kUp, {0, 0, 1}},
    {"z before x: right rolls up, then tilts forward", {90, 0, 90}, kRight, {0, 0, 1}},
    {"x before y: a nose down stays down under yaw", {90, 90, 0}, kFwd, {0, -1, 0}},
};

class EulerTurns : public ::testing::TestWithParam<EulerTurn> {};

TEST_P(EulerTurns, RotateAsWorkedOut) {
    const EulerTurn& c = GetParam();
    // For the 10° row, forward ends at (0, -sin 10°, cos 10°), which is (0, -0.173648, 0.984808).
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected)) << c.name;
}

// gtest wants unique names made of letters, digits and underscores. `RowName` replaces other
// characters with '_' and appends the row index, so two rows with the same text still differ.
INSTANTIATE_TEST_SUITE_P(Quaternion, EulerTurns, ::testing::ValuesIn(kEulerTurns), RowName());

struct EulerReadBack {
    const char* name;
    Vector3 in;
    Vector3 out;  // each in [0, 360)
};

// An x of 100 reads back as 180 - 100 = 80, with yaw and roll each turned by 180. Straight down,
// yaw and roll turn about the same line and only yaw minus roll is left: 0 - 30 wraps to 330, and
// roll reads 0.
const EulerReadBack kReadBacks[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}},
    {"all three", {30, 45, 60}, {30, 45, 60}},
    {"negatives wrap up", {-30, -45, -60}, {330, 315, 300}},
    {"past a full turn", {10, 370, 725}, {10, 10, 5}},
    {"x past vertical flips yaw and roll", {100, 0, 0}, {80, 180, 180}},
    {"straight down keeps the yaw", {90, 30, 0}, {90, 30, 0}},
    {"straight down folds roll into yaw", {90, 0, 30}, {90, 330, 0}},
    {"straight up", {-90, 0, 0}, {270, 0, 0}},
    {"half a yaw", {0, 180, 0}, {0, 180, 0}},
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerReadBack> {};

TEST_P(EulerRoundTrip, ReadsBackInRange) {
    const EulerReadBack& c = GetParam();
    Vector3 e = Quaternion::Euler(c.in).EulerAngles();
    EXPECT_TRUE(SameAngles(e, c.out)) << c.name;
    // `SameAngles` takes 360 and 0 as equal, so the half-open range needs its own check.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.0f) << c.name;
        EXPECT_LT(e[i], 360.0f) << c.name;
    }
    // Rebuilding from the angles read back shows that the three belong together as one rotation.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), Quaternion::Euler(c.in))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Quaternion, EulerRoundTrip, ::testing::ValuesIn(kReadBacks), RowName());

TEST(QuaternionEuler, SweepReadsBackTheSameRotationInRange) {
    // Steps of 22.5 land exactly on x = ±90, where yaw and roll merge. The uneven y and z steps
    // add less regular combinations.
    for (float x = -180; x <= 180; x += 22.5f)
        for (float y = -360; y <= 360; y += 45.5f)
            for (float z = -180; z <= 180; z += 30.25f) {
                Quaternion q = Quaternion::Euler(x, y, z);
                Vector3 e = q.EulerAngles();
                // `ASSERT` ends the sweep at its first bad combination instead of reporting
                // thousands of them.
                for (int i = 0; i < 3; ++i) ASSERT_TRUE(e[i] >= 0.0f && e[i] < 360.0f) << x << " " << y << " " << z;
                ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.02f)) << x << " " << y << " " << z;
            }
}

TEST(QuaternionEuler, TinyNegativeAngleNeverReadsAs360) {
    // Adding 360 to -1e-6 rounds to exactly 360 in a float, because neighbouring values there are
    // about 3e-5 apart. A plain wrap would therefore leave the range.
    Vector3 e = Quaternion::Euler(-1e-6f, -1e-6f, -1e-6f).EulerAngles();
    for (int i = 0; i < 3; ++i) EXPECT_LT(e[i], 360.0f);
}

// One case for `LookRotation`: `forward` need not have unit length, and `up` is only a hint that
// sets the roll.
struct Look {
    const char* name;
    Vector3 forward;
    Vector3 up;
    Vector3 euler;
};

// The leaning hint, seen along east, rises 1 and leans 0.5 to the north, which is on the left:
// atan(0.5) = 26.5651° of roll. In the straight-down row the hint is parallel to the view and
// can't settle the roll, so the row fixes the result at yaw 0 and roll 0.
const Look kLooks[] = {
    {"north", kFwd, kUp, {0, 0, 0}},
    {"east", kRight, kUp, {0, 90, 0}},
    {"south", Vector3::Back(), kUp, {0, 180, 0}},
    {"west", Vector3::Left(), kUp, {0, 270, 0}},
    {"north-east, unnormalised", {3, 0, 3}, kUp, {0, 45, 0}},
    {"rolled onto the right side", kFwd, kRight, {0, 0, 270}},
    {"an up hint leaning north rolls an east-facing view left", kRight, {0, 1, 0.5f}, {0, 90, 26.5651f}},
    {"straight down keeps the top ahead", Vector3::Down(), kUp, {90, 0, 0}},
    {"zero forward is identity", Vector3::Zero(), kUp, {0, 0, 0}},
};

class LookRotations : public ::testing::TestWithParam<Look> {};

TEST_P(LookRotations, FaceTheDirection) {
    const Look& c = GetParam();
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_TRUE(SameAngles(q.EulerAngles(), c.euler, 0.01f)) << c.name;
    // A zero forward has no direction to compare with: the identity still turns `kFwd` into a unit
    // vector.
    if (c.forward.SqrMagnitude() > 0) {
        EXPECT_TRUE(Near(q * kFwd, c.forward.Normalized())) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Quaternion, LookRotations, ::testing::ValuesIn(kLooks), RowName());

TEST(QuaternionLook, UpIsAsCloseToTheHintAsItCanBe) {
    Vector3 fwd = Vector3(1, -1, 0).Normalized();  // pitched 45° down to the east
    Quaternion q = Quaternion::LookRotation(fwd, kUp);
    // Taking the part along `fwd` out of (0, 1, 0) leaves (0.5, 0.5, 0), which has the direction
    // of (1, 1, 0).
    EXPECT_TRUE(Near(q * kUp, Vector3(1, 1, 0).Normalized()));
    EXPECT_TRUE(Near(q * kRight, Vector3(0, 0, -1)));
}

TEST(QuaternionComposition, RightOperandAppliesFirst) {
    Quaternion yaw = Quaternion::Euler(0, 90, 0), pitch = Quaternion::Euler(90, 0, 0);
    EXPECT_TRUE(Near((yaw * pitch) * kFwd, {0, -1, 0}));  // down, then yaw leaves it down
    EXPECT_TRUE(Near((pitch * yaw) * kFwd, {1, 0, 0}));   // right, then pitch leaves it right
    EXPECT_TRUE(SameRotation(yaw * yaw.Inverse(), Quaternion::Identity()));
    Quaternion q = Quaternion::Euler(20, 130, -40);
    // Turning a vector and then applying the inverse has to restore it, for a rotation with all
    // three angles set.
    EXPECT_TRUE(Near(q.Inverse() * (q * Vector3(1, 2, 3)), {1, 2, 3}));
}

// One case for both blends, from `a` to `b` by the factor `t`.
struct Blend {
    const char* name;
    Quaternion a, b;
    float t;
    Quaternion expected;
};

Quaternion Yaw(float deg) { return Quaternion::AngleAxis(deg, kUp); }
// Flipping all four components leaves the rotation unchanged but reverses the sign of a dot
// product with another quaternion.
Quaternion Negated(Quaternion q) { return {-q.x, -q.y, -q.z, -q.w}; }

// In the negated row, blending without first flipping the sign would take the long way and end at
// -135° instead of 45°. Unlimited, the factor 3 would carry 10° to 130°. In the last row the sine
// that slerp usually divides by is close to 0, and a NaN result would fail the comparison.
const Blend kBlends[] = {
    {"halfway", Yaw(0), Yaw(90), 0.5f, Yaw(45)},
    {"a 270° turn goes the short way round", Yaw(0), Yaw(270), 0.5f, Yaw(-45)},
    {"the negated quaternion of the same turn", Yaw(0), Negated(Yaw(90)), 0.5f, Yaw(45)},
    {"factor above 1 stops at the end", Yaw(10), Yaw(50), 3.0f, Yaw(50)},
    {"factor below 0 stays at the start", Yaw(10), Yaw(50), -1.0f, Yaw(10)},
    {"nearly equal rotations", Yaw(10), Yaw(10.01f), 0.5f, Yaw(10.005f)},
};

class Blends : public ::testing::TestWithParam<Blend> {};

TEST_P(Blends, SlerpAndLerpTakeTheShortWay) {
    const Blend& c = GetParam();
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(c.a, c.b, c.t), c.expected, 0.001f)) << c.name;
    // The normalised blend agrees at the ends and at the midpoint of a symmetric turn.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(c.a, c.b, c.t), c.expected, 0.01f)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Quaternion, Blends, ::testing::ValuesIn(kBlends), RowName());

TEST(QuaternionSlerp, KeepsConstantAngularSpeed) {
    // A quarter of the way through a 120° turn is 30°, which the normalised blend does not give.
    EXPECT_NEAR(Quaternion::Angle(Yaw(0), Quaternion::Slerp(Yaw(0), Yaw(120), 0.25f)), 30.0f, 1e-3f);
    // The normalised blend gives about 27.8° here: it cuts straight across the arc, so it turns
    // slower near the ends and faster in the middle.
    EXPECT_GT(std::fabs(Quaternion::Angle(Yaw(0), Quaternion::Lerp(Yaw(0), Yaw(120), 0.25f)) - 30.0f), 1.0f);
}

TEST(QuaternionAngle, MeasuresTheRelativeTurn) {
    EXPECT_NEAR(Quaternion::Angle(Yaw(0), Yaw(30)), 30.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Yaw(0), Yaw(270)), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Yaw(40), Negated(Yaw(40))), 0.0f, 1e-3f);
    // The dot product is about 1 - 1e-7 here, a step or two below 1 in a float. An arc cosine of
    // it would miss by several thousandths of a degree, more than the tolerance allows.
    EXPECT_NEAR(Quaternion::Angle(Yaw(0), Yaw(0.05f)), 0.05f, 1e-3f);  // small angles keep precision
    // Equality compares rotations, not components, so opposite signs still match.
    EXPECT_TRUE(Yaw(40) == Negated(Yaw(40)));
    EXPECT_FALSE(Yaw(40) == Yaw(41));
}

TEST(QuaternionRotateTowards, StepsWithoutOvershoot) {
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Yaw(0), Yaw(90), 30), Yaw(30)));
    // The third argument is the largest step in degrees: 120 exceeds the 90 that remain, so the
    // result stops on the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Yaw(0), Yaw(90), 120), Yaw(90)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Yaw(0), Yaw(-90), 30), Yaw(-30)));
}

TEST(QuaternionAngleAxis, RoundTripsAndTurnsTheRightWay) {
    float angle;
    Vector3 axis;
    // The axis has length 2, yet the angle must stay 30 and the axis must come back with unit
    // length.
    Quaternion::AngleAxis(30, {0, 2, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 30.0f, 1e-4f);
    EXPECT_TRUE(Near(axis, kUp));
    Quaternion::Identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    // An identity has no axis of its own, but the caller still gets a unit vector instead of zero
    // or NaN.
    EXPECT_NEAR(axis.Magnitude(), 1.0f, 1e-6f);
    EXPECT_TRUE(Near(Quaternion::AngleAxis(10, kRight) * kFwd, {0, -0.173648f, 0.984808f}));
    // A zero axis can't define a turn, so the 45° is dropped.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::Zero()), Quaternion::Identity()));
}

struct FromTo {
    const char* name;
    Vector3 from, to;
};

// Opposite vectors have a zero cross product and so give no turn axis; another perpendicular one
// has to be found. Two such rows along different axes catch a fixed substitute that happens to be
// parallel to one of them.
const FromTo kFromTos[] = {
    {"quarter turn", kFwd, kRight},
    {"unnormalised", {0, 0, 5}, {0, -2, 0}},
    {"opposite", kFwd, Vector3::Back()},
    {"opposite along x", kRight, Vector3::Left()},
    {"same", kUp, kUp},
};

class FromToRotations : public ::testing::TestWithParam<FromTo> {};

TEST_P(FromToRotations, CarryFromOntoTo) {
    const FromTo& c = GetParam();
    Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized())) << c.name;
    // A quaternion of another length would no longer be a pure rotation, so the squared length is
    // checked as well.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Quaternion, FromToRotations, ::testing::ValuesIn(kFromTos), RowName());

TEST(QuaternionRobustness, DegenerateInputsGiveIdentity) {
    EXPECT_TRUE(SameRotation(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity()));
    EXPECT_TRUE(SameRotation(Quaternion(0, 0, 0, 0).Inverse(), Quaternion::Identity()));
    float nan = std::nanf("");
    // One NaN component would spread through the length to the other three; the result must still
    // be finite.
    EXPECT_TRUE(Quaternion(nan, 0, 0, 1).Normalized().IsFinite());
    EXPECT_TRUE(Quaternion(nan, 0, 0, 1).EulerAngles().IsFinite());
    EXPECT_TRUE(Quaternion::FromToRotation(Vector3::Zero(), kUp) == Quaternion::Identity());
}

} // namespace
