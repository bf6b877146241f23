#pragma once
// The engine set-up the game's test fixtures share: an engine over the shipped content with one
// empty scene, optionally the physics world, and the program's state that outlives an engine (the
// mobile flag) started clean and left clean; the engine itself starts and leaves input, the user
// interface, the time scale and the caches clean (engine/core/EngineState.h). A fixture
// derives from it and calls `StartEngine` in its SetUp (and `StopEngine` in a TearDown of its own).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"

namespace tg::testing {

class EngineWorld : public ::testing::Test {
protected:
    struct Setup {
        std::string scene = "test";                          // the empty scene's name
        std::string contentRoot = TG_SOURCE_DIR "/content";
        bool physics = false;                                // install the Bullet world
        float fixedStep = 0.02f;
    };

    void StartEngine(const Setup& s) {
        ResetOutlivingState();
        Engine::Options o;
        o.contentRoot = s.contentRoot;
        engine = std::make_unique<Engine>(o);
        Resources::SetContentRoot(s.contentRoot);
        if (s.physics) {
            physics = CreatePhysicsWorld();
            engine->SetPhysics(physics.get());
        }
        SceneManager::CreateEmptyScene(s.scene);
        Time::SetFixedDeltaTime(s.fixedStep);
    }
    void StopEngine() {
        engine.reset();   // destroys the scene while the physics world still listens
        physics.reset();
        ResetOutlivingState();
    }
    void SetUp() override { StartEngine({}); }
    void TearDown() override { StopEngine(); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;

private:
    static void ResetOutlivingState() {
        Application::SetMobilePlatform(false);
    }
};

} // namespace tg::testing
