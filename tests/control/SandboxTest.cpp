// The sandbox as a whole, headless with physics: the player's rig binds to the first grid car, the
// parked cars stay parked and the computer drivers lap the oval without leaving the road.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "control/CameraController.h"
#include "control/UserInput.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/RunReport.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "feedback/Dashboard.h"
#include "vehicle/CarController.h"

using namespace tg;

namespace {

TEST(Sandbox, PlayerBindsAndTheComputerDriversLapOnTheRoad) {
    Prefs::UseMemory();
    Engine::Options o;
    o.contentRoot = TG_SOURCE_DIR "/content";
    auto engine = std::make_unique<Engine>(o);
    auto physics = CreatePhysicsWorld();
    engine->SetPhysics(physics.get());
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("sandbox", &error)) << error;
    engine->Frame(0.02f);

    GameObject* rig = GameObject::Find("PlayerController_Car_0");
    ASSERT_NE(rig, nullptr) << "the game controller binds the desktop rig to Car_0";
    UserInput* input = rig->GetComponent<UserInput>();
    ASSERT_NE(input, nullptr);
    CarController* car = input->Car();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gameObject().Name(), "Car_0");
    EXPECT_EQ(car->CarControl(), static_cast<ICarControl*>(input));
    EXPECT_NE(rig->GetComponentInChildren<CameraController>()->Vehicle(), nullptr);
    EXPECT_EQ(rig->GetComponentInChildren<CarStateUI>()->WheelImages.size(), car->Wheels.size());
    EXPECT_EQ(GameObject::Find("Car_1"), nullptr) << "the other grid cars are parked";

    // The player's car stands on the start line all along: every lap the drivers slow behind it and
    // pass it, which costs them some seconds of the first lap.
    engine->Simulate(60, 0.02f);
    const auto line = nlohmann::json::parse(RunReport::BuildLine({}));
    ASSERT_TRUE(line.contains("ai")) << line.dump();
    ASSERT_EQ(line["ai"].size(), 3u);
    for (const auto& d : line["ai"]) {
        EXPECT_GE(d["laps"].get<int>(), 1) << d.dump();
        EXPECT_LT(d["max_off_path_m"].get<float>(), 6.0f) << d.dump();
        EXPECT_EQ(d["resets"].get<int>(), 0) << d.dump();
    }
    EXPECT_EQ(line["dashboard"]["wheelIcons"].get<int>(), 4);
    engine.reset();
}

}  // namespace
