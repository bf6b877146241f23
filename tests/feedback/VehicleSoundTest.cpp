// Vehicle sound: which clip a contact plays, the engine's pitch, and the sandbox's cars driving on
// asphalt with the physics world running.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "feedback/VehicleSFX.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/Wheel.h"

using namespace tg;

namespace {

constexpr int kRoad = 9, kObstacle = 11;

TEST(VehicleSoundClips, FirstMatchingEventByLayerAndSpeedBand) {
    VehicleSFX sfx;
    sfx.DefaultCollisionClip = "synth:impact_medium";
    sfx.DefaultFrictionClip = "synth:scrape";
    sfx.CollisionEvents = {
        {"synth:impact_light", 1 << kObstacle, 0, 5},
        {"synth:impact_heavy", 1 << kObstacle, 5, 30},
        {"synth:glass_break", 1 << kObstacle, 5, Mathf::Infinity},  // shadowed below 30 by the one above
        {"synth:click", 1 << kRoad, 5, Mathf::Infinity},
    };
    sfx.FrictionEvents = {{"synth:tyre_squeal", 1 << kRoad, 2, Mathf::Infinity}};
    struct Case { const char* name; int layer; float speed; const char* clip; float divider; };
    const Case cases[] = {
        {"slow knock on an obstacle", kObstacle, 3, "synth:impact_light", 5},
        {"10 m/s head-on into an obstacle plays at 10/30", kObstacle, 10, "synth:impact_heavy", 30},
        {"upper limit is exclusive", kObstacle, 30, "synth:glass_break", 20},
        {"no upper limit uses the default divider", kRoad, 10, "synth:click", 20},
        {"lower limit is inclusive", kRoad, 5, "synth:click", 20},
        {"no event for the layer", 0, 10, "synth:impact_medium", 20},
        {"below every band", kRoad, 1, "synth:impact_medium", 20},
    };
    for (const Case& c : cases) {
        float divider = -1;
        EXPECT_EQ(sfx.GetClipForCollision(c.layer, c.speed, divider).name, c.clip) << c.name;
        EXPECT_FLOAT_EQ(divider, c.divider) << c.name;
    }
    EXPECT_EQ(sfx.GetClipForFriction(kRoad, 3).name, "synth:tyre_squeal");
    EXPECT_EQ(sfx.GetClipForFriction(kRoad, 1).name, "synth:scrape");
    EXPECT_EQ(sfx.GetClipForFriction(kObstacle, 3).name, "synth:scrape");
}

TEST(VehicleSoundEngine, PitchFollowsTheRevolutionsBetweenIdleAndMaximum) {
    struct Case { const char* name; float rpm; float pitch; };
    const Case cases[] = {
        {"idle", 700, 0.5f}, {"below idle holds", 0, 0.5f}, {"half way", 3850, 1.0f},
        {"maximum", 7000, 1.5f}, {"beyond holds", 9000, 1.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CarSFX::EnginePitch(c.rpm, 700, 7000, 0.5f, 1.5f), c.pitch) << c.name;
    EXPECT_FLOAT_EQ(CarSFX::EnginePitch(5000, 700, 700, 0.5f, 1.5f), 0.5f) << "a degenerate range stays finite";
}

// The sandbox with physics: the player's car drives on asphalt, then stands.
class SandboxSound : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::UseMemory();
        Input::Reset();
        Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";
        engine = std::make_unique<Engine>(o);
        physics = CreatePhysicsWorld();
        engine->SetPhysics(physics.get());
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow("sandbox", &error)) << error;
        engine->Frame(0.02f);
        car = GameObject::Find("Car_0") ? GameObject::Find("Car_0")->GetComponent<CarController>() : nullptr;
        ASSERT_NE(car, nullptr);
        sfx = car->GetComponentInChildren<CarSFX>();
        ASSERT_NE(sfx, nullptr);
        car->SetCarControl(&control);
    }
    void TearDown() override {
        engine.reset();
        physics.reset();
    }
    void Simulate(float seconds) { engine->Simulate(seconds, 0.02f); }

    // The tyre source of the surface the front-left wheel stands on.
    AudioSource* TyreSource() {
        GroundConfig* g = car->Wheels[0]->CurrentGroundConfig();
        auto it = sfx->WheelSounds.find(g);
        return it == sfx->WheelSounds.end() ? nullptr : it->second.Source;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;
    CarController* car = nullptr;
    CarSFX* sfx = nullptr;
    PlainCarControl control;
};

TEST_F(SandboxSound, EngineRisesTyresRollThenFadeWhenTheCarStands) {
    const float idlePitch = sfx->EngineSource->pitch;
    control.acceleration = 1;
    Simulate(3);
    ASSERT_GT(car->CurrentSpeed(), 5) << "the car drives off";
    EXPECT_GT(sfx->EngineSource->pitch, idlePitch + 0.2f);
    ASSERT_NE(car->Wheels[0]->CurrentGroundConfig(), nullptr);
    EXPECT_EQ(car->Wheels[0]->CurrentGroundConfig()->Caption, "Asphalt");
    AudioSource* tyres = TyreSource();
    ASSERT_NE(tyres, nullptr);
    EXPECT_TRUE(tyres->isPlaying());
    EXPECT_GT(tyres->volume, 0.1f);
    EXPECT_NEAR(tyres->pitch, 0.7f + 0.5f * tyres->volume, 1e-5f);

    // Brake to a stop (held longer, the pedal would engage reverse), then stand on the hand brake.
    control.acceleration = 0;
    control.brakeReverse = 1;
    for (int i = 0; i < 300 && car->CurrentSpeed() > 0.3f; ++i) Simulate(0.02f);
    control.brakeReverse = 0;
    control.handBrake = true;
    Simulate(3);
    ASSERT_LT(car->CurrentSpeed(), 0.5f);
    EXPECT_FALSE(tyres->isPlaying()) << "a standing car's tyres fade to silence and stop";
}

TEST_F(SandboxSound, EveryBackfirePlaysABangOnTheEffectsSource) {
    AudioSource* effects = sfx->OtherEffectsSource.Get();
    ASSERT_NE(effects, nullptr);
    const size_t before = effects->Internal_OneShots().size();
    car->BackFireAction.Invoke();
    car->BackFireAction.Invoke();
    ASSERT_EQ(effects->Internal_OneShots().size(), before + 2);
    for (size_t i = before; i < before + 2; ++i)
        EXPECT_EQ(effects->Internal_OneShots()[i].clip.name.rfind("synth:backfire_", 0), 0u);
}

}  // namespace
