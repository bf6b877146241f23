// Keyframe curves, noise and the random generator.

#include <gtest/gtest.h>

#include "engine/math/Rows.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/math/Curve.h"

using tg::AnimationCurve;
using tg::Keyframe;

namespace {

// One row of the evaluation table: a curve, the time to read it at and the value worked out by
// hand. CurveCases builds the rows, and the parameterised test below runs once for each. Keys are
// written as time, value, incoming slope and outgoing slope.
struct CurveCase {
    const char* name;
    AnimationCurve curve;
    float time;
    float expected;
};

const float kInf = std::numeric_limits<float>::infinity();

std::vector<CurveCase> CurveCases() {
    AnimationCurve flatKeys({{0, 0, 0, 0}, {1, 1, 0, 0}});
    AnimationCurve sloped({{0, 0, 1, 1}, {1, 0, 1, 1}});
    // Read at 2, this curve is halfway through its second segment, from 5 at time 1 to 1 at time
    // 3. Both slopes are flat, so the result is (5 + 1) / 2 = 3. A position not divided by the
    // segment's length of 2 would come out wrong.
    AnimationCurve threeKeys({{0, 0, 0, 0}, {1, 5, 0, 0}, {3, 1, 0, 0}});
    return {
        {"empty curve is 0", AnimationCurve(), 3, 0},
        {"one key holds everywhere", AnimationCurve({{2, 7, 1, 1}}), -50, 7},
        {"flat before the first key", flatKeys, -1, 0},
        {"flat after the last key", flatKeys, 2, 1},
        {"zero tangents meet halfway at the midpoint", flatKeys, 0.5f, 0.5f},
        // h10(¼) + h11(¼) = 0.140625 − 0.046875 with both slopes 1.
        {"tangents bend the segment", sloped, 0.25f, 0.09375f},
        {"exactly on a middle key", threeKeys, 1, 5},
        {"second segment, scaled by its length", threeKeys, 2, 3},
        {"linear helper", AnimationCurve::Linear(0, 0, 2, 4), 0.5f, 1},
        {"constant helper", AnimationCurve::Constant(0, 10, 3), 4, 3},
        {"keys are sorted on construction", AnimationCurve({{1, 1, 0, 0}, {0, 0, 0, 0}}), 0.5f, 0.5f},
        {"keys with a bad number are dropped", AnimationCurve({{0, 2, 0, 0}, {std::nanf(""), 9, 0, 0}, {1, 2, 0, 0}}), 0.5f, 2},
        {"an infinite tangent holds the value (a step)", AnimationCurve({{0, 1, 0, kInf}, {1, 3, 0, 0}}), 0.9f, 1},
        {"NaN time reads the first key", flatKeys, std::nanf(""), 0},
    };
}

class CurveEvaluate : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEvaluate, GivesTheWorkedValue) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(AnimationCurve, CurveEvaluate, ::testing::ValuesIn(CurveCases()), RowName());

TEST(AnimationCurve, AddKeyKeepsOrderAndReplacesAtTheSameTime) {
    AnimationCurve c;
    c.AddKey({2, 4, 0, 0});
    c.AddKey({0, 0, 0, 0});
    c.AddKey({1, 1, 0, 0});
    // A second key at time 1 replaces the value 1 with 9, and the key with a NaN time below is
    // ignored, so five calls leave three keys, in time order.
    c.AddKey({1, 9, 0, 0});
    c.AddKey({std::nanf(""), 1, 0, 0});
    ASSERT_EQ(c.Length(), 3);
    EXPECT_EQ(c.Keys()[0].time, 0);
    EXPECT_EQ(c.Keys()[2].time, 2);
    EXPECT_EQ(c.Evaluate(1), 9);
}

TEST(AnimationCurve, SmoothPassesThroughThePointsWithoutOvershoot) {
    // A torque-like curve: rise, peak, fall. Between the points it must stay within their range.
    AnimationCurve c = AnimationCurve::Smooth({{1000, 200}, {0, 100}, {4000, 400}, {6000, 380}, {7000, 250}});
    ASSERT_EQ(c.Length(), 5);
    EXPECT_NEAR(c.Evaluate(0), 100, 1e-3f);
    EXPECT_NEAR(c.Evaluate(4000), 400, 1e-3f);
    EXPECT_NEAR(c.Evaluate(7000), 250, 1e-3f);
    // The points were given out of order, so time 0 is the second of them. Starting prev here
    // makes the first comparison in the loop one of equal values.
    float prev = c.Evaluate(0);
    for (float t = 0; t <= 7000; t += 10) {
        float v = c.Evaluate(t);
        EXPECT_LE(v, 400.0f + 1e-3f) << t;
        EXPECT_GE(v, 100.0f - 1e-3f) << t;
        // The peak lies at 4000; beyond it the curve is meant to fall, so only the range check
        // applies there.
        if (t <= 4000) {
            EXPECT_GE(v, prev - 1e-3f) << "rising part must not dip at " << t;
        }
        prev = v;
    }
    // A single point has no segment to blend over, so its value holds at other times too.
    EXPECT_EQ(AnimationCurve::Smooth({{3, 5}}).Evaluate(0), 5);
}

TEST(PerlinNoise, StaysInRangeIsSmoothAndRepeatable) {
    // lo and hi start at the opposite ends of the range, so the first sample can replace both.
    float lo = 1, hi = 0, sum = 0;
    int n = 0;
    // Whole-number steps would land on lattice points and read 0.5 throughout; these fractional
    // steps reach the inside of the cells, on both sides of zero.
    for (float y = -20; y < 20; y += 0.37f)
        for (float x = -20; x < 20; x += 0.29f) {
            float v = tg::PerlinNoise(x, y);
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << x << "," << y;
            // A step of 0.001 may change the value by at most 0.01, which would reveal a seam
            // between cells.
            ASSERT_NEAR(v, tg::PerlinNoise(x + 0.001f, y), 0.01f) << "jump at " << x << "," << y;
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
            sum += v;
            ++n;
        }
    // A function that returned 0.5 everywhere would pass the range and smoothness checks, so the
    // samples must also spread out.
    EXPECT_LT(lo, 0.25f);
    EXPECT_GT(hi, 0.75f);
    EXPECT_NEAR(sum / n, 0.5f, 0.05f);
    EXPECT_EQ(tg::PerlinNoise(3.3f, 7.1f), tg::PerlinNoise(3.3f, 7.1f));
    EXPECT_FLOAT_EQ(tg::PerlinNoise(4, -2), 0.5f);  // every gradient is flat on the lattice
    EXPECT_EQ(tg::PerlinNoise(std::nanf(""), 1), 0.5f);
    // These coordinates do not fit in a 32-bit int, so a plain conversion of the cell number would
    // be undefined.
    float far = tg::PerlinNoise(3e9f, -7e12f);
    EXPECT_TRUE(far >= 0.0f && far <= 1.0f);
}

TEST(Random, SameSeedSameRun) {
    // Each run seeds the shared generator again, then mixes plain values with integer and float
    // ranges, so all three must follow from the seed.
    auto run = [](uint64_t seed) {
        tg::Random::InitState(seed);
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) out.push_back(tg::Random::Value());
        out.push_back(static_cast<float>(tg::Random::Range(0, 1000)));
        out.push_back(tg::Random::Range(-5.0f, 5.0f));
        return out;
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

TEST(Random, RangesHoldTheirBounds) {
    tg::Random::InitState(7);
    std::set<int> seen;
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = tg::Random::Value();
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
        sum += v;
        float f = tg::Random::Range(2.0f, 4.0f);
        ASSERT_TRUE(f >= 2.0f && f <= 4.0f);
        // The integer range leaves out its upper end, giving -3 to 2, while the float range above
        // may return its end.
        int k = tg::Random::Range(-3, 3);
        ASSERT_TRUE(k >= -3 && k < 3) << k;
        seen.insert(k);
    }
    EXPECT_EQ(seen.size(), 6u);  // every value of the half-open range comes up
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
    EXPECT_EQ(tg::Random::Range(0, 1), 0);
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(tg::Random::Range(5, 5), 5);
    EXPECT_EQ(tg::Random::Range(5, 3), 5);
    // The width of this range does not fit in an int, so computing max - min in int would
    // overflow.
    int wide = tg::Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

} // namespace
