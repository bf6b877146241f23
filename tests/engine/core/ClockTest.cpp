// The clock, fixed steps, continuations and delayed calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "CoreFixture.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Time.h"

namespace tg::testing {
namespace {

// Advances the engine frame by frame and checks how game time moves and what runs on it. The
// parameterised suite plays a given number of frames at a given length and time scale, then
// compares the count of fixed steps. The other tests attach a Timeline, whose coroutines and named
// operations store an event or raise a counter when the engine runs them, so its contents show
// when that happened. Coroutines and delayed calls are started first, and the frames that follow
// carry them out.
struct StepCase {
    const char* name;
    float frameDt;    // s
    int frames;
    float timeScale;
    uint64_t steps;   // expected fixed steps
};

class FixedSteps : public CoreTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, CatchUpWithGameTime) {
    const StepCase& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) engine->Frame(c.frameDt);
    EXPECT_EQ(engine->fixedStepCount(), c.steps);
}

// The step is 0.02 s of game time, so the expected count is scaled time divided by 0.02. A 0.1 s
// frame therefore runs five steps, and 100 frames of 0.02 s at half speed make 1 s, or 50 steps.
// The 5 s frame is cut to a third of a second, which holds 16 whole steps.
INSTANTIATE_TEST_SUITE_P(Clock, FixedSteps, ::testing::Values(
    StepCase{"sixty_hertz_for_one_second", 1.0f / 60, 60, 1, 50},
    StepCase{"frames_equal_to_the_step", 0.02f, 100, 1, 100},
    StepCase{"slow_frames_catch_up", 0.1f, 10, 1, 50},
    StepCase{"time_scale_zero_runs_none", 1.0f / 60, 60, 0, 0},
    StepCase{"half_speed_halves_the_steps", 0.02f, 100, 0.5f, 50},
    StepCase{"a_long_frame_is_limited_to_a_third_of_a_second", 5.0f, 1, 1, 16}),
    [](const auto& info) { return std::string(info.param.name); });

using Clock = CoreTest;

TEST_F(Clock, TimeScaleRulesAndTheStepTimeInsideFixedUpdate) {
    Time::SetTimeScale(-3);
    EXPECT_EQ(Time::timeScale(), 0);
    // NaN compares false with every number, so a clamp built on comparisons alone could let it
    // through into the clock.
    Time::SetTimeScale(NAN);
    EXPECT_EQ(Time::timeScale(), 0);
    Time::SetTimeScale(2);
    engine->Frame(0.01f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(Time::time(), 0.02f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.01f);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FALSE(Time::inFixedTimeStep());
}

// Records when each continuation stage and delayed call happens.
class Timeline final : public Behaviour {
    TG_COMPONENT(Timeline)
public:
    std::vector<std::pair<std::string, float>> events;  // (what, game time s)
    int ticks = 0;
    uint64_t waiter = 0;

    Coroutine Seconds(float s) {
        co_await WaitForSeconds(s);
        events.emplace_back("seconds", Time::time());
    }
    // The flag is polled through the pointer, so the caller's bool must outlive the wait.
    Coroutine Until(bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        events.emplace_back("until", Time::time());
    }
    // Waiting first makes the exception surface inside a frame instead of at the start call.
    Coroutine Throws() {
        co_await NextFrame();
        throw std::runtime_error("flat tyre");
    }
    // Has no exit of its own, so it runs until something stops it, adding one event per resume.
    Coroutine Forever() {
        while (true) {
            co_await NextFrame();
            events.emplace_back("frame", Time::time());
        }
    }
    void Reflect(Reflector& r) override {
        r.Method("Once", [this] { events.emplace_back("once", Time::time()); });
        r.Method("Tick", [this] { ++ticks; });
    }
};

TEST_F(Clock, WaitForSecondsCountsScaledGameTime) {
    auto* t = GameObject::Create("T")->AddComponent<Timeline>();
    t->StartCoroutine(t->Seconds(0.5f));
    Time::SetTimeScale(0.5f);
    engine->Simulate(0.9f, 0.05f);  // 0.45 s of game time
    // 18 frames of 0.05 s at half speed give 0.45 s, just short of the wait.
    EXPECT_TRUE(t->events.empty());
    engine->Simulate(0.2f, 0.05f);  // 0.55 s
    ASSERT_EQ(t->events.size(), 1u);
    // Each frame adds 0.025 s of game time, so the resume may come up to one frame late.
    EXPECT_NEAR(t->events[0].second, 0.5f, 0.03f);
}

TEST_F(Clock, ContinuationsStopByHandleOnDeactivationAndOnDestroy) {
    GameObject* go = GameObject::Create("T");
    auto* t = go->AddComponent<Timeline>();
    uint64_t h = t->StartCoroutine(t->Forever());
    engine->Frame(0.02f);
    engine->Frame(0.02f);
    size_t afterTwo = t->events.size();
    EXPECT_EQ(afterTwo, 2u);  // started before frame 1: its first wait ends in frame 1
    t->StopCoroutine(h);
    engine->Frame(0.02f);
    EXPECT_EQ(t->events.size(), afterTwo);

    t->StartCoroutine(t->Forever());
    // Switched off and on with no frame between, so the coroutine has to be ended by the
    // deactivation itself.
    go->SetActive(false);
    go->SetActive(true);
    engine->Simulate(0.1f, 0.02f);
    EXPECT_EQ(t->events.size(), afterTwo) << "deactivation ends continuations";

    bool flag = false;
    t->StartCoroutine(t->Until(&flag));
    engine->Frame(0.02f);
    flag = true;
    engine->Frame(0.02f);
    ASSERT_EQ(t->events.size(), afterTwo + 1);
    EXPECT_EQ(t->events.back().first, "until");

    t->StartCoroutine(t->Forever());
    Destroy(go);
    engine->Simulate(0.1f, 0.02f);  // the frame must not resume a destroyed owner's continuation
    SUCCEED();
}

TEST_F(Clock, AContinuationThatThrowsEndsAloneAndItsErrorNamesItsOwner) {
    auto* t = GameObject::Create("T")->AddComponent<Timeline>();
    LogRecorder log;
    t->StartCoroutine(t->Throws());
    t->StartCoroutine(t->Forever());
    engine->Frame(0.02f);
    engine->Frame(0.02f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("[T] Timeline: a continuation ended with an exception: flat tyre"));
    // The surviving coroutine shares its owner with the one that threw, yet still gets both
    // frames.
    EXPECT_EQ(std::count_if(t->events.begin(), t->events.end(), [](const auto& e) { return e.first == "frame"; }), 2);
}

TEST_F(Clock, DelayedCallsByOperationName) {
    GameObject* go = GameObject::Create("T");
    auto* t = go->AddComponent<Timeline>();
    t->Invoke("Once", 0.1f);
    t->InvokeRepeating("Tick", 0.0f, 0.05f);
    EXPECT_TRUE(t->IsInvoking("Tick"));
    engine->Simulate(0.5f, 0.02f);  // ticks due at 0, 0.05, …, 0.5 s
    ASSERT_EQ(t->events.size(), 1u);
    EXPECT_NEAR(t->events[0].second, 0.1f, 0.021f);
    EXPECT_EQ(t->ticks, 11);

    go->SetActive(false);  // repeats that fall due while inactive are skipped
    engine->Simulate(0.2f, 0.02f);
    go->SetActive(true);
    // Four ticks fell due in the inactive 0.2 s, and reactivation does not make up for them.
    EXPECT_EQ(t->ticks, 11);
    t->CancelInvoke("Tick");
    engine->Simulate(0.2f, 0.02f);
    EXPECT_EQ(t->ticks, 11);
    EXPECT_FALSE(t->IsInvoking("Tick"));

    LogRecorder log;
    EXPECT_FALSE(t->CallOperation("Missing"));
    EXPECT_TRUE(log.Contains("has no operation named \"Missing\""));
}

} // namespace
} // namespace tg::testing
