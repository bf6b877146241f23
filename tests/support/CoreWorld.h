#pragma once
// The engine set-up every test fixture shares, using nothing above the engine's core: an engine
// over the shipped content (or a folder of the test's) with one empty scene, optionally a
// physics backend the caller makes once the engine runs, and optionally a quiet log. The engine's
// own state (input, the user interface, the sound mix, the caches, the clock) belongs to it and
// starts fresh with it (engine/core/EngineState.h). EngineWorld (EngineWorld.h) adds the physics
// world and the program's state for game tests. A fixture derives from one of them and calls
// `StartEngine` in its SetUp (and `StopEngine` in a TearDown of its own).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tg::testing {

struct CoreSetup {
    std::string scene = "test";                          // the empty scene's name ("": none)
    std::string contentRoot = TG_SOURCE_DIR "/content";
    float fixedStep = 0.02f;
    bool quiet = false;                                  // no log echo while it runs (error cases)
};

class CoreWorld : public ::testing::Test {
protected:
    using MakePhysics = std::unique_ptr<IPhysicsBackend> (*)();

    // `makePhysics` runs once the engine is made (a world reads the engine's gravity and layers).
    void StartEngine(const CoreSetup& s, MakePhysics makePhysics = nullptr) {
        quiet = s.quiet;
        if (quiet) Debug::SetEcho(false);
        Engine::Options o;
        o.contentRoot = s.contentRoot;
        engine = std::make_unique<Engine>(o);
        Resources::SetContentRoot(s.contentRoot);
        if (makePhysics) {
            physics = makePhysics();
            engine->SetPhysics(physics.get());
        }
        if (!s.scene.empty()) SceneManager::CreateEmptyScene(s.scene);
        Time::SetFixedDeltaTime(s.fixedStep);
    }
    void StopEngine() {
        engine.reset();   // destroys the scene while the physics world still listens
        physics.reset();
        if (quiet) Debug::SetEcho(true);
        quiet = false;
    }
    void SetUp() override { StartEngine({}); }
    void TearDown() override { StopEngine(); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;

private:
    bool quiet = false;
};

} // namespace tg::testing
