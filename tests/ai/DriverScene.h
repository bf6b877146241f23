#pragma once
// A headless world for driver tests: engine, physics and content from the source tree, and one
// physics step per frame so a test can look at every step.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/AIPath.h"
#include "ai/BaseAIControl.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace tg::testing_ai {

class DriverScene {
public:
    static constexpr float kStep = 0.02f;  // s, the physics step

    DriverScene() : m_Engine(Options()) {
        Resources::SetContentRoot(std::string(TG_SOURCE_DIR) + "/content");
        m_Physics = CreatePhysicsWorld();
        m_Engine.SetPhysics(m_Physics.get());
        Time::SetFixedDeltaTime(kStep);
        AIPath::ClearRegistry();
    }
    ~DriverScene() { m_Engine.SetPhysics(nullptr); }

    bool Load(const std::string& scene) {
        std::string error;
        const bool ok = SceneManager::LoadSceneNow(scene, &error);
        EXPECT_TRUE(ok) << scene << ": " << error;
        return ok;
    }
    // One frame of one physics step.
    void Step() { m_Engine.Frame(kStep); }
    void Run(float seconds) {
        const int steps = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 0; i < steps; ++i) Step();
    }

    template <class T>
    static std::vector<T*> Drivers() {
        std::vector<T*> out;
        for (BaseAIControl* d : BaseAIControl::LiveDrivers())
            if (auto* t = dynamic_cast<T*>(d)) out.push_back(t);
        return out;
    }

private:
    static Engine::Options Options() {
        Engine::Options o;
        o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
        o.seed = 7;
        return o;
    }
    Engine m_Engine;
    std::unique_ptr<IPhysicsBackend> m_Physics;
};

} // namespace tg::testing_ai
