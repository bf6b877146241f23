// The floor under the world: a car driven off the edge of the ground (its barrier taken away) is
// back on the road, upright, at rest and facing along it within 3 s, in the scenes the game ships.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameController.h"
#include "game/common/ICarControl.h"
#include "game/KillPlane.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

constexpr float kStep = 0.02f;

struct EdgeCase {
    const char* scene;
    const char* barrier;       // the wall taken away so the car can leave the ground
    Vector3 teleport;          // where the car is put after settling on the road (zero: stays)
    float teleportYaw;
    float acceleration, brakeReverse;
    bool alongX;               // the edge lies across x (else across z)
    float edge;                // m: past it (lower) the car has left the ground
    const char* label;
    bool beyondEdge(Vector3 p) const { return (alongX ? p.x : p.z) < edge; }
};

class KillPlaneScenes : public testing::EngineWorld, public ::testing::WithParamInterface<EdgeCase> {
protected:
    void SetUp() override {
        Prefs::UseMemory();
        StartEngine({.scene = "", .physics = true});
        GameController::SetPlayerControlOverride(&control);
    }
    void TearDown() override {
        GameController::SetPlayerControlOverride(nullptr);
        StopEngine();
    }
    PlainCarControl control;
};

bool StandsOnItsWheels(CarController* car) {
    for (auto& w : car->Wheels)
        if (!w->IsGrounded()) return false;
    return Vector3::Angle(car->transform().up(), Vector3::Up()) < 5;
}

float Yaw(const Transform& t) {
    const Vector3 f = t.forward();
    return Mathf::Atan2(f.x, f.z) * Mathf::Rad2Deg;
}

TEST_P(KillPlaneScenes, ACarDrivenOffTheEdgeIsBackOnTheRoadWithinThreeSeconds) {
    const EdgeCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(c.scene, &error)) << error;
    engine->Frame(kStep);
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    CarController* car = gc->PlayerCar1.Get();
    ASSERT_NE(car, nullptr);
    KillPlane* plane = GameObject::FindObjectOfType<KillPlane>();
    ASSERT_NE(plane, nullptr) << "the game controller adds the floor to every scene with vehicles";
    GameObject* barrier = GameObject::Find(c.barrier);
    ASSERT_NE(barrier, nullptr) << c.barrier;
    barrier->SetActive(false);

    engine->Simulate(2, kStep);  // settle on the road; the plane remembers where
    ASSERT_TRUE(StandsOnItsWheels(car));
    const Vector3 onRoad = car->transform().position();
    const float roadYaw = Yaw(car->transform());
    if (c.teleport.SqrMagnitude() > 0) {
        car->transform().SetPositionAndRotation(c.teleport, Quaternion::Euler(0, c.teleportYaw, 0));
        engine->Simulate(1, kStep);
    }
    control.acceleration = c.acceleration;
    control.brakeReverse = c.brakeReverse;

    float t = 0;
    while (t < 30 && !c.beyondEdge(car->transform().position())) { engine->Frame(kStep); t += kStep; }
    ASSERT_LT(t, 30) << "the car never reached the edge";
    control = PlainCarControl{};
    float lowest = car->transform().position().y;
    float back = -1;
    for (float s = 0; s < 3; s += kStep) {
        engine->Frame(kStep);
        lowest = std::min(lowest, car->transform().position().y);
        if (plane->Returns() > 0 && StandsOnItsWheels(car) && car->CurrentSpeed() < 0.5f) { back = s; break; }
    }
    EXPECT_LT(lowest, -1) << "it did drop off the edge";
    ASSERT_GE(back, 0) << "not back on its wheels, at rest, within 3 s";
    EXPECT_EQ(plane->Returns(), 1);
    const Vector3 at = car->transform().position();
    EXPECT_NEAR(at.y, onRoad.y, 0.5f) << "on the ground, not in mid-air";
    EXPECT_NEAR(Mathf::DeltaAngle(Yaw(car->transform()), roadYaw), 0, 10) << "facing along the road";
    EXPECT_FALSE(c.beyondEdge(at));
    EXPECT_EQ(car->CurrentGear(), 0) << "the car's own reset ran";
    std::printf("%s: back after %.2f s at (%.1f, %.2f, %.1f)\n", c.scene, back, at.x, at.y, at.z);
}

INSTANTIATE_TEST_SUITE_P(
    ShippedScenes, KillPlaneScenes,
    ::testing::Values(
        // Reversing from the start of the flat pad runs off its back edge.
        EdgeCase{"samples/flat_pad", "Barrier_Back", {}, 0, 0, 1, false, -3000, "FlatPad"},
        // Put on the grass near the west edge of the sandbox's field, nose out, and driven off.
        EdgeCase{"sandbox", "BarrierWest", {-160, 0.6f, 150}, -90, 1, 0, true, -170, "Sandbox"},
        // Level 1 is walled all round; behind its start wall lies 260 m of snowfield to its edge.
        EdgeCase{"levels/level_01", "EndWallStart", {0, 0.6f, -245}, 180, 1, 0, false, -262, "Level1"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tg
