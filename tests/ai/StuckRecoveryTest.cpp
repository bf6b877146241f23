// The stuck-recovery timeline every computer driver shares: wait, reverse, and reset when stuck
// again soon after a reversal.
#include <gtest/gtest.h>

#include <vector>

#include "ai/StuckRecovery.h"

using namespace tg;
using Action = StuckRecovery::Action;

namespace {

constexpr float kDt = 0.02f;

// Drives the recovery for `seconds` at a fixed speed and pedal, then the reversal
// when one starts; returns the clock times of every reversal start and every reset.
struct Timeline {
    std::vector<float> reversals, resets;
};

Timeline Drive(StuckRecovery& s, float startClock, float seconds, float pedal, float speed) {
    Timeline out;
    const BaseAIConfig c;
    const int steps = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < steps; ++i) {
        const float clock = startClock + static_cast<float>(i) * kDt;
        if (s.Reverse) {
            s.StepReversing(kDt, clock, c);
            continue;
        }
        const Action a = s.Step(pedal, speed, kDt, clock, c);
        if (a == Action::StartReversal) out.reversals.push_back(clock);
        if (a == Action::ResetCar) out.resets.push_back(clock);
    }
    return out;
}

struct StuckCase {
    const char* name;
    float pedal;   // Vertical reading (pedal sum)
    float speed;   // m/s
    bool stuck;
};

TEST(StuckRecovery, CountsAsStuckOnlyWhenAskingForPedalWithoutMoving) {
    const StuckCase cases[] = {
        {"full accelerator at 0.5 m/s", 1.0f, 0.5f, true},
        {"held on the brake at a standstill", 0.5f, 0.0f, true},
        {"crawling at 2 m/s", 1.0f, 2.0f, false},
        {"just under 1 m/s", 1.0f, 0.99f, true},
        {"pedal of exactly 0.1 is not a demand", 0.1f, 0.0f, false},
        {"no pedal at a standstill", 0.0f, 0.0f, false},
    };
    const BaseAIConfig c;
    for (const auto& k : cases) {
        StuckRecovery s;
        const Action a = s.Step(k.pedal, k.speed, kDt, 100.0f, c);
        EXPECT_EQ(a == Action::Waiting, k.stuck) << k.name;
        EXPECT_FLOAT_EQ(s.ReverseTimer, k.stuck ? kDt : 0.0f) << k.name;
    }
}

TEST(StuckRecovery, ReversesAfterTheWaitThenResetsWhenStuckAgainSoon) {
    StuckRecovery s;
    // Clock starts well past BetweenReverceTimeForReset, so the first stuck event reverses.
    const float t0 = 20.0f;
    const Timeline first = Drive(s, t0, 4.1f, 1.0f, 0.5f);
    ASSERT_EQ(first.reversals.size(), 1u);
    EXPECT_NEAR(first.reversals[0] - t0, 2.0f, 0.05f);  // after ReverceWaitTime
    EXPECT_TRUE(first.resets.empty());
    // The 2 s reversal ends about 4 s after the car got stuck.
    EXPECT_FALSE(s.Reverse);
    EXPECT_NEAR(s.LastReverceTime - t0, 4.0f, 0.06f);
    // Still stuck: 2 s after the reversal's end, well within 6 s of it, the car is reset.
    const Timeline again = Drive(s, t0 + 4.1f, 2.2f, 1.0f, 0.5f);
    EXPECT_TRUE(again.reversals.empty());
    ASSERT_EQ(again.resets.size(), 1u);
    EXPECT_NEAR(again.resets[0] - s.LastReverceTime, 2.0f, 0.06f);
}

TEST(StuckRecovery, StuckLongAfterAReversalReversesAgain) {
    StuckRecovery s;
    s.LastReverceTime = 10.0f;
    const Timeline t = Drive(s, 16.5f, 2.1f, 1.0f, 0.0f);  // stuck from 16.5 s, acts at 18.5 s > 10 + 6
    EXPECT_EQ(t.reversals.size(), 1u);
    EXPECT_TRUE(t.resets.empty());
}

TEST(StuckRecovery, StuckEarlyInTheSceneResetsInsteadOfReversing) {
    StuckRecovery s;  // LastReverceTime 0: the first 6 s of the clock count as "just reversed"
    const Timeline t = Drive(s, 0.5f, 2.1f, 1.0f, 0.0f);
    EXPECT_TRUE(t.reversals.empty());
    EXPECT_EQ(t.resets.size(), 1u);
}

TEST(StuckRecovery, MovingAgainClearsTheWait) {
    StuckRecovery s;
    Drive(s, 30.0f, 1.5f, 1.0f, 0.0f);
    EXPECT_GT(s.ReverseTimer, 1.0f);
    Drive(s, 31.5f, 0.02f, 1.0f, 3.0f);
    EXPECT_EQ(s.ReverseTimer, 0.0f);
    const Timeline t = Drive(s, 31.52f, 1.5f, 1.0f, 0.0f);  // the wait starts over
    EXPECT_TRUE(t.reversals.empty());
}

} // namespace
