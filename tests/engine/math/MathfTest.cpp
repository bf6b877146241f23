// Scalar helpers: the edge cases callers lean on.

#include <gtest/gtest.h>

#include "engine/math/Rows.h"

#include <climits>
#include <cmath>
#include <functional>

#include "engine/math/Mathf.h"

namespace M = tg::Mathf;

namespace {

// One row of the scalar table. The expression is stored as a callable, so it runs inside the test
// that checks it and not while the table is being built. Most rows pin down an edge, such as a
// tie, a limit, a wrap or a NaN, and their names become part of the failure message.
struct Scalar {
    const char* name;
    std::function<float()> eval;
    float expected;
};

// Ties round to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Angle differences take the
// short way round: from 10 to 350 is 340, which becomes 340 - 360 = -20. Repeating -1e-8 over 360
// is delicate because the sum 360 - 1e-8 rounds to 360 in float, which is outside the range, so 0
// is expected.
const Scalar kScalars[] = {
    {"sign of 0 is +1", [] { return M::Sign(0.0f); }, 1},
    {"sign of -0 is +1", [] { return M::Sign(-0.0f); }, 1},
    {"sign of a negative", [] { return M::Sign(-0.001f); }, -1},
    {"2.5 rounds to 2", [] { return M::Round(2.5f); }, 2},
    {"3.5 rounds to 4", [] { return M::Round(3.5f); }, 4},
    {"-2.5 rounds to -2", [] { return M::Round(-2.5f); }, -2},
    {"0.5 rounds to 0", [] { return M::Round(0.5f); }, 0},
    {"2.6 rounds to 3", [] { return float(M::RoundToInt(2.6f)); }, 3},
    {"blend factor above 1 is limited", [] { return M::Lerp(0, 10, 1.5f); }, 10},
    {"blend factor below 0 is limited", [] { return M::Lerp(0, 10, -1); }, 0},
    {"unlimited blend extrapolates", [] { return M::LerpUnclamped(0, 10, 1.5f); }, 15},
    {"inverse blend of equal ends is 0", [] { return M::InverseLerp(5, 5, 7); }, 0},
    {"inverse blend past the end is 1", [] { return M::InverseLerp(0, 10, 15); }, 1},
    {"inverse blend before the start is 0", [] { return M::InverseLerp(0, 10, -5); }, 0},
    {"inverse blend of a falling range", [] { return M::InverseLerp(10, 0, 2.5f); }, 0.75f},
    {"move towards by a step", [] { return M::MoveTowards(10, 0, 3); }, 7},
    {"move towards never overshoots", [] { return M::MoveTowards(0, 10, 20); }, 10},
    {"repeat past the length", [] { return M::Repeat(370, 360); }, 10},
    {"repeat of a negative", [] { return M::Repeat(-10, 360); }, 350},
    {"repeat of a whole number of lengths", [] { return M::Repeat(720, 360); }, 0},
    {"repeat of a tiny negative is 0, not the length", [] { return M::Repeat(-1e-8f, 360); }, 0},
    {"repeat with zero length is 0", [] { return M::Repeat(5, 0); }, 0},
    {"repeat of NaN is 0", [] { return M::Repeat(std::nanf(""), 360); }, 0},
    {"ping-pong comes back", [] { return M::PingPong(3, 2); }, 1},
    {"delta angle across north is short", [] { return M::DeltaAngle(10, 350); }, -20},
    {"delta angle the other way", [] { return M::DeltaAngle(350, 10); }, 20},
    {"delta angle of a half turn", [] { return M::DeltaAngle(0, 180); }, 180},
    {"move towards angle across north", [] { return M::MoveTowardsAngle(350, 10, 5); }, 355},
    {"clamp", [] { return M::Clamp(-3, -2, 2); }, -2},
    {"smooth step midpoint", [] { return M::SmoothStep(0, 1, 0.5f); }, 0.5f},
};

class Scalars : public ::testing::TestWithParam<Scalar> {};

TEST_P(Scalars, GiveTheWorkedValue) {
    const Scalar& c = GetParam();
    EXPECT_FLOAT_EQ(c.eval(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Mathf, Scalars, ::testing::ValuesIn(kScalars), RowName());

TEST(Mathf, RepeatStaysBelowTheLength) {
    // Sweeps across zero in tiny steps. Floats near 360 are about 3e-5 apart, so a negative input
    // closer to zero than half of that would round up to 360 itself if the length were simply
    // added.
    for (float t = -1e-3f; t < 1e-3f; t += 1e-6f) {
        float r = M::Repeat(t, 360);
        ASSERT_TRUE(r >= 0.0f && r < 360.0f) << t;
    }
}

TEST(Mathf, ApproximatelyScalesWithMagnitude) {
    // The tolerance is the larger of a fixed floor and a share of the size. At 1 a gap of 1e-5 is
    // too wide; near 0 the floor of about 9.5e-7 admits 5e-7 but not 2e-6; at a million the share
    // is about 1, so 0.5 passes and 2 does not.
    EXPECT_TRUE(M::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(M::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(M::Approximately(0.0f, 5e-7f));   // under 8 float epsilons
    EXPECT_FALSE(M::Approximately(0.0f, 2e-6f));
    EXPECT_TRUE(M::Approximately(1e6f, 1e6f + 0.5f));  // within a millionth of the size
    EXPECT_FALSE(M::Approximately(1e6f, 1e6f + 2.0f));
}

TEST(Mathf, IntegerConversionsNeverOverflow) {
    // Converting a NaN or an out-of-range float to int is undefined in C++, so these inputs must
    // be caught before the cast: NaN becomes 0 and large values stop at the int limits.
    EXPECT_EQ(M::RoundToInt(std::nanf("")), 0);
    EXPECT_EQ(M::RoundToInt(1e20f), INT_MAX);
    EXPECT_EQ(M::FloorToInt(-1e20f), INT_MIN);
    // A bare cast cuts towards zero and would give 0 here, and also 0 for the 0.1 below.
    EXPECT_EQ(M::FloorToInt(-0.5f), -1);
    EXPECT_EQ(M::CeilToInt(0.1f), 1);
}

} // namespace
