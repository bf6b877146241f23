// Vectors: angles and their signs, projections, steps and the equality threshold.

#include <gtest/gtest.h>

#include "engine/math/Rows.h"

#include "engine/math/Vector3.h"
#include "engine/math/Near.h"

using tg::Vector2;
using tg::Vector3;

namespace {

// Checks vector helpers against worked answers, with the signed angles and the steps towards a
// target run as tables and the rest as plain tests. A table row passes through `ValuesIn` to its
// `TEST_P` body, and its `name` becomes part of the test's name. Many cases sit where a formula
// could divide by zero or lose precision: zero vectors, opposite directions, tiny angles and a
// target already reached. `Near` fails on NaN, so such a division can't pass unnoticed.
struct Signed {
    const char* name;
    Vector3 from, to, axis;
    float expected;  // degrees
};

// The sign follows the cross product of `from` and `to`: forward × right is up, so the angle is
// positive about up and negative about down. Opposite vectors have a zero cross product, and the
// row settles that case as +180.
const Signed kSigned[] = {
    {"forward to right about up is positive", Vector3::Forward(), Vector3::Right(), Vector3::Up(), 90},
    {"forward to left about up is negative", Vector3::Forward(), Vector3::Left(), Vector3::Up(), -90},
    {"flipping the axis flips the sign", Vector3::Forward(), Vector3::Right(), Vector3::Down(), -90},
    {"right to forward about up is negative", Vector3::Right(), Vector3::Forward(), Vector3::Up(), -90},
    {"forward to down about right is positive", Vector3::Forward(), Vector3::Down(), Vector3::Right(), 90},
    {"half way round the right", Vector3::Forward(), {3, 0, 3}, Vector3::Up(), 45},
    {"opposite reads +180", Vector3::Forward(), Vector3::Back(), Vector3::Up(), 180},
    {"same direction is 0", Vector3::Forward(), {0, 0, 7}, Vector3::Up(), 0},
    {"out-of-plane parts still count in the angle", Vector3::Forward(), {1, 1, 0}, Vector3::Up(), 90},
    {"zero vector gives 0", Vector3::Zero(), Vector3::Right(), Vector3::Up(), 0},
};

class SignedAngles : public ::testing::TestWithParam<Signed> {};

TEST_P(SignedAngles, FollowTheAxisRule) {
    const Signed& c = GetParam();
    EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.expected, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Vector3, SignedAngles, ::testing::ValuesIn(kSigned), RowName());

TEST(Vector3Angle, KeepsPrecisionNearZeroAndHalfTurn) {
    // The cosine of this angle differs from 1 by about 5e-9, too little for a float to hold, so an
    // arc cosine would return 0. The expected value is atan(1e-4) in degrees.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 0.0057296f, 1e-5f);
    // The same tiny angle short of a half turn: 180 - 0.0057296.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 1e-4f, 0}), 179.99427f, 1e-3f);
    EXPECT_EQ(Vector3::Angle({2, 0, 0}, {2, 0, 0}), 0.0f);
}

TEST(Vector3Normalized, ShortVectorsGiveZero) {
    EXPECT_TRUE(Near(Vector3(0, 3, 4).Normalized(), {0, 0.6f, 0.8f}, 1e-6f));
    // A length of 1e-6 counts as zero, and the result is exactly zero, not a scaled-up direction.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized().SqrMagnitude(), 0.0f);
    EXPECT_EQ(Vector2(0, 0).Normalized().SqrMagnitude(), 0.0f);
}

TEST(Vector3Equality, UsesTheSquaredDistanceThreshold) {
    EXPECT_TRUE(Vector3(1, 0, 0) == Vector3(1, 1e-6f, 0));   // 1e-12 squared
    EXPECT_FALSE(Vector3(1, 0, 0) == Vector3(1, 1e-4f, 0));  // 1e-8 squared
}

TEST(Vector3Cross, IsLeftHanded) {
    // With unit axes the products are exactly 0 or 1, so a tolerance of 0 is possible.
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward(), 0));
    EXPECT_TRUE(Near(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right(), 0));
}

struct Step {
    const char* name;
    Vector3 from, to;
    float maxDelta;
    Vector3 expected;
};

// The diagonal is 5 long, so a step of 2.5 covers half of it: (1.5, 2, 0). The row that is already
// there has distance 0 and no direction to step in.
const Step kSteps[] = {
    {"a part of the way", {0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
    {"no overshoot", {0, 0, 0}, {10, 0, 0}, 30, {10, 0, 0}},
    {"already there", {1, 2, 3}, {1, 2, 3}, 1, {1, 2, 3}},
    {"diagonal", {0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
};

class MoveTowardsSteps : public ::testing::TestWithParam<Step> {};

TEST_P(MoveTowardsSteps, StopAtTheTarget) {
    const Step& c = GetParam();
    EXPECT_TRUE(Near(Vector3::MoveTowards(c.from, c.to, c.maxDelta), c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Vector3, MoveTowardsSteps, ::testing::ValuesIn(kSteps), RowName());

TEST(Vector3Helpers, ProjectionsClampsAndBlends) {
    // The target axis has length 2: the dot product 8 over the squared length 4 gives 2, and 2 ·
    // (0, 2, 0) is (0, 4, 0).
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 0}, {0, 2, 0}), {0, 4, 0}));
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 0}, Vector3::Zero()), Vector3::Zero()));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::Up()), {3, 0, 5}));
    // The length of 50 is cut to 5 by scaling with 0.1, which keeps the direction; the next case
    // is shorter than the limit and stays as it is.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 3, 0}, 5), {0, 3, 0}));
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0}));
    EXPECT_TRUE(Near(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0}));
    // Minimum and maximum are taken per component, so the result can mix both inputs.
    EXPECT_TRUE(Near(Vector3::Min({1, 5, -2}, {3, 2, -1}), {1, 2, -2}));
    EXPECT_TRUE(Near(Vector3::Max({1, 5, -2}, {3, 2, -1}), {3, 5, -1}));
    Vector2 v = Vector2::MoveTowards({0, 0}, {0, 10}, 4);
    EXPECT_FLOAT_EQ(v.y, 4.0f);
    // The factor 2 is limited to 1; otherwise x would be 4.
    EXPECT_FLOAT_EQ(Vector2::Lerp({0, 0}, {2, 2}, 2).x, 2.0f);
}

} // namespace
