// The engine's seams: backends coming and going, and the application pause notice.

#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace tg::testing {
namespace {

// Keeps each notice's argument in arrival order, so a test can compare the whole sequence and
// catch a repeated, missing or swapped notice.
class PauseProbe final : public Behaviour {
    TG_COMPONENT(PauseProbe)
public:
    std::vector<bool> notices;
    void OnApplicationPause(bool paused) override { notices.push_back(paused); }
};

struct CountingPhysics final : IPhysicsBackend {
    int steps = 0, destroyed = 0;
    void Step(float) override { ++steps; }
    void OnDestroyed(Object&) override { ++destroyed; }
};

using EngineSeams = CoreTest;

TEST_F(EngineSeams, PauseAndResumeReachBehavioursOnActiveObjects) {
    auto* on = GameObject::Create("On")->AddComponent<PauseProbe>();
    GameObject* offObject = GameObject::Create("Off");
    auto* off = offObject->AddComponent<PauseProbe>();
    offObject->SetActive(false);
    on->SetEnabled(false);  // a disabled behaviour still hears it
    engine->SetApplicationPaused(true);
    engine->SetApplicationPaused(true);  // no change, no notice
    engine->SetApplicationPaused(false);
    EXPECT_EQ(on->notices, (std::vector<bool>{true, false}));
    EXPECT_TRUE(off->notices.empty());
}

TEST_F(EngineSeams, PhysicsStepsAndDestroyNoticesAndABackendThatGoesFirst) {
    {
        // The backend lives in this inner block so that it is destroyed while the engine is still
        // running; the checks after the block depend on that order.
        CountingPhysics physics;
        engine->SetPhysics(&physics);
        GameObject* go = GameObject::Create("Body");
        // 0.1 s cut into 0.02 s steps gives 0.1 / 0.02 = 5 physics steps, counted before the frame
        // below runs.
        engine->Simulate(0.1f, 0.02f);
        EXPECT_EQ(physics.steps, 5);
        Destroy(go);
        engine->Frame(0.02f);
        EXPECT_EQ(physics.destroyed, 2) << "the object and its transform";
        // Still alive when the backend goes out of scope, so the unload at the end has an object
        // to destroy and no backend to notify.
        GameObject::Create("Left behind");
    }
    EXPECT_EQ(engine->physics(), nullptr) << "a destroyed backend unhooks itself";
    engine->Frame(0.02f);
    engine.reset();  // unloading must not reach the freed backend
}

} // namespace
} // namespace tg::testing
