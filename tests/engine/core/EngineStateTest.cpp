// A subsystem's state is made with each engine and destroyed with it; outside an engine a stand-in
// serves, and neither reaches the other.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/EngineState.h"

namespace tg {
namespace {

struct Tally {
    static inline int alive = 0;
    int value = 0;
    Tally() { ++alive; }
    ~Tally() { --alive; }
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
};
const EngineState<Tally> s_Tally;

TEST(EngineState, APartIsTheRunningEnginesAndGoesWithIt) {
    s_Tally.Get().value = 1;  // outside any engine
    const int before = Tally::alive;
    {
        Engine first{Engine::Options{}};
        EXPECT_EQ(s_Tally.Get().value, 0) << "an engine found what was set outside it";
        EXPECT_EQ(Tally::alive, before) << "the stand-in's part outlived the engine's start";
        s_Tally.Get().value = 2;
    }
    EXPECT_EQ(Tally::alive, 0) << "the ended engine's part is still there";
    EXPECT_EQ(s_Tally.Get().value, 0) << "the ended engine's value is found outside it";
    Engine second{Engine::Options{}};
    EXPECT_EQ(s_Tally.Get().value, 0) << "a new engine found the last one's value";
    EXPECT_EQ(&s_Tally.Get(), &s_Tally.Get()) << "one engine has one part of a kind";
}

} // namespace
} // namespace tg
