#pragma once
// The engine set-up of the game's test fixtures (CoreWorld.h), with the physics world when asked
// and the program's state that outlives an engine (the mobile flag) started clean and left clean.
// A fixture derives from it and calls `StartEngine` in its SetUp (and `StopEngine` in a TearDown
// of its own).

#include <string>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "tests/support/CoreWorld.h"

namespace tg::testing {

class EngineWorld : public CoreWorld {
protected:
    struct Setup {
        std::string scene = "test";                          // the empty scene's name ("": none)
        std::string contentRoot = TG_SOURCE_DIR "/content";
        bool physics = false;                                // install the Bullet world
        float fixedStep = 0.02f;
        bool quiet = false;                                  // no log echo while it runs (error cases)
    };

    void StartEngine(const Setup& s) {
        ResetOutlivingState();
        CoreWorld::StartEngine({s.scene, s.contentRoot, s.fixedStep, s.quiet}, s.physics ? &CreatePhysicsWorld : nullptr);
    }
    void StopEngine() {
        CoreWorld::StopEngine();
        ResetOutlivingState();
    }
    void SetUp() override { StartEngine({}); }
    void TearDown() override { StopEngine(); }

private:
    static void ResetOutlivingState() {
        Application::SetMobilePlatform(false);
    }
};

} // namespace tg::testing
