// Vehicle particles: the overrides of a ground particle, the impact effect a contact picks, the
// skid-mark pool on the shipping hatchback, engine smoke by the engine's health, and a handbrake
// drift on the skid pad with the physics world running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "feedback/VehicleVFX.h"
#include "game/GameController.h"
#include "vehicle/VehicleFixture.h"

using namespace tg;
using namespace tg::testing;

namespace {

// Layer indices, not masks: a layer becomes one bit of an entry's mask by shifting, as in 1 << 11
// = 2048.
constexpr int kRoad = 9, kObstacle = 11;

// The three factors multiply into k. Size is 3 * k but at least 1, and lifetime is 2 * k with no
// lower limit. For half draw and 0.8 temperature k = 0.4, giving 1.2 and 0.8; for 0.25 and half
// speed k = 0.125, giving 0.375 raised to 1, and 0.25.
TEST(VehicleParticlesGround, OverridesScaleWithTheFramesDrawTemperatureAndSpeed) {
    ParticleSystem smoke;
    smoke.main.startSize = 3;
    smoke.main.startLifetime = 2;
    smoke.main.startColor = Color(0.8f, 0.8f, 0.8f, 0.3f);
    struct Case { const char* name; float r, temperature, speed; float size, lifetime; };
    const Case cases[] = {
        {"a zero draw gives size 1 and no life", 0, 1, 1, 1, 0},
        {"full draw, hot tyre", 1, 1, 1, 3, 2},
        {"half draw, tyre at 0.8", 0.5f, 0.8f, 1, 1.2f, 0.8f},
        {"a small k never shrinks the particle below 1 m", 0.25f, 1, 0.5f, 1, 0.25f},
    };
    for (const Case& c : cases) {
        const EmitParams p = VehicleVFX::GroundParticle(smoke, {1, 0, 2}, {0.5f, 0, 0}, c.r, c.temperature, c.speed);
        EXPECT_FLOAT_EQ(p.startSize, c.size) << c.name;
        EXPECT_FLOAT_EQ(p.startLifetime, c.lifetime) << c.name;
        EXPECT_TRUE(p.hasPosition && p.hasVelocity && p.hasStartColor) << c.name;
        EXPECT_EQ(p.startColor, smoke.main.startColor) << c.name;
    }
}

TEST(VehicleParticlesImpact, FirstEntryByLayerAndBandElseTheDefault) {
    ParticleSystem sparks, scrape, debris;
    VehicleVFX vfx;
    vfx.DefaultCollisionParticles = Ref<ParticleSystem>(&debris);
    // The two bands meet at 2. The lower limit is inclusive and the upper one is not, so a value
    // of exactly 2 passes over the first entry and takes the second.
    vfx.CollisionParticlesList = {{Ref<ParticleSystem>(&scrape), 1 << kObstacle, 0, 2},
                                  {Ref<ParticleSystem>(&sparks), 1 << kObstacle, 2, Mathf::Infinity}};
    struct Case { const char* name; int layer; float m; ParticleSystem* expected; };
    const Case cases[] = {
        {"a graze along a wall (m = 0) plays the band from 0", kObstacle, 0, &scrape},
        {"lower limit inclusive", kObstacle, 2, &sparks},
        {"hard hit", kObstacle, 15, &sparks},
        {"no entry for the road", kRoad, 15, &debris},
    };
    for (const Case& c : cases) EXPECT_EQ(vfx.GetParticlesForCollision(c.layer, c.m), c.expected) << c.name;
}

// Each test gets one hatchback whose controller is off, so the car does nothing unless the test
// asks for it.
class VehicleParticlesTest : public DrivetrainWorld {
protected:
    void SetUp() override {
        DrivetrainWorld::SetUp();
        GameObject* go = Instantiate(*Resources::LoadTemplate("cars/hatchback"), {}, Quaternion::Identity());
        car = go->GetComponent<CarController>();
        car->SetEnabled(false);
        vfx = go->GetComponentInChildren<CarVFX>();
        ASSERT_NE(vfx, nullptr);
        // Marks are copied from this reference, so the shorter fade has to be set before the first
        // one is made. The waits of 0.3 and 0.6 s below are chosen around this half second.
        vfx->TrailRef->time = 0.5f;
        engine->Frame(kStep);
    }
    void Advance(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kStep) engine->Frame(kStep);
    }
    Wheel& W(int i) { return *car->Wheels[static_cast<size_t>(i)]; }
    // Tells whether a mark is back in the pool, free for the next slip.
    bool Idle(const TrailRenderer* t) {
        return std::any_of(vfx->FreeTrails.begin(), vfx->FreeTrails.end(), [t](const Ref<TrailRenderer>& f) { return f.Get() == t; });
    }
    CarController* car = nullptr;
    CarVFX* vfx = nullptr;
};

TEST_F(VehicleParticlesTest, ASkidMarkIsLaidLeftOnTheGroundForItsFadeAndReused) {
    // With the component off its own update does not call UpdateTrail, which would end or start
    // marks according to the real slip.
    vfx->SetEnabled(false);  // the test decides which wheel slips
    ASSERT_NE(vfx->ParentForEffects(), nullptr);
    EXPECT_EQ(vfx->ParentForEffects()->gameObject().Name(), "Effects for Hatchback");
    EXPECT_FALSE(vfx->TrailRef->gameObject().activeSelf()) << "the template is hidden";

    vfx->UpdateTrail(W(2), true);
    TrailRenderer* trail = vfx->ActiveTrails[&W(2)].Get();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->transform().parent(), &W(2).transform()) << "a laid mark follows its wheel";
    // The wheel's centre lowered by its radius is the point of contact, and the offset lifts the
    // mark slightly above it.
    const Vector3 below = W(2).WheelView->position() + W(2).transform().up() * (VehicleVFX::OffsetHitHeightForTrail - W(2).Radius());
    EXPECT_LT(Vector3::Distance(trail->transform().position(), below), 1e-4f);
    engine->Frame(kStep);
    // Moving the car 2 m between two frames makes the mark record a second point; a wheel standing
    // still would add no length.
    car->transform().SetPosition({0, 0, 2});
    vfx->UpdateTrail(W(2), true);
    EXPECT_EQ(vfx->ActiveTrails[&W(2)].Get(), trail);
    engine->Frame(kStep);
    EXPECT_GE(trail->positionCount(), 2);

    vfx->UpdateTrail(W(2), false);
    // The wheel keeps its entry in the map, but the reference in it is empty once the mark is
    // released.
    EXPECT_FALSE(vfx->ActiveTrails[&W(2)]);
    EXPECT_EQ(trail->transform().parent(), vfx->ParentForEffects()) << "the mark stays where it was laid";
    Advance(0.3f);
    EXPECT_TRUE(trail->gameObject().activeSelf());
    EXPECT_FALSE(Idle(trail)) << "still fading";
    // 0.6 s since the release is past the half-second fade, so the mark must be switched off,
    // pooled and emptied. Old points left in it would draw a line to the next wheel that uses it.
    Advance(0.3f);
    EXPECT_FALSE(trail->gameObject().activeSelf());
    EXPECT_TRUE(Idle(trail));
    EXPECT_EQ(trail->positionCount(), 0);

    vfx->UpdateTrail(W(3), true);
    // A different wheel gets the same mark, which shows that the pool belongs to the car and not
    // to one wheel.
    EXPECT_EQ(vfx->ActiveTrails[&W(3)].Get(), trail) << "the idle mark is reused";
    EXPECT_EQ(vfx->TrailsCreated(), 1);
}

TEST_F(VehicleParticlesTest, ResettingTheCarReleasesEveryTrailAtOnce) {
    vfx->SetEnabled(false);
    for (int i = 0; i < 4; ++i) vfx->UpdateTrail(W(i), true);
    EXPECT_EQ(vfx->TrailsCreated(), 4);
    car->ResetVehicle();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(vfx->ActiveTrails[&W(i)]) << i;
    // Releasing is immediate but pooling is not: the four marks still fade for half a second
    // before they count as free.
    Advance(0.6f);
    EXPECT_EQ(vfx->FreeTrails.size(), 4u);
}

TEST_F(VehicleParticlesTest, EngineSmokeThickensAsTheEngineLosesHealth) {
    DamageableObject* part = car->EngineDamageableObject.Get();
    ASSERT_NE(part, nullptr);
    part->MaxDamage = Mathf::Infinity;
    auto shown = [](const Ref<ParticleSystem>& ps) { return ps->gameObject().activeSelf(); };
    EXPECT_FALSE(shown(vfx->EngineHealth75Particles) || shown(vfx->EngineHealth50Particles) || shown(vfx->EngineHealth25Particles));
    struct Case { const char* name; float damage; bool s75, s50, s25; };
    // Each row takes another 20 off the same engine, so the order of rows matters. The light smoke
    // gives way to the heavier one below half, while the last stage is added to the heavier smoke
    // and does not replace it.
    const Case cases[] = {
        {"80 %: a whiff", 20, false, false, false},
        {"60 %: light smoke", 20, true, false, false},
        {"40 %: heavier smoke", 20, false, true, false},
        {"20 %: heavy and black", 20, false, true, true},
    };
    for (const Case& c : cases) {
        part->SetDamage(c.damage);
        EXPECT_EQ(shown(vfx->EngineHealth75Particles), c.s75) << c.name;
        EXPECT_EQ(shown(vfx->EngineHealth50Particles), c.s50) << c.name;
        EXPECT_EQ(shown(vfx->EngineHealth25Particles), c.s25) << c.name;
    }
}

TEST_F(VehicleParticlesTest, ImpactsSparkOnAWallAtMostOnceATenthWhileTheCarIsSeen) {
    GameObject* wall = GameObject::Create("Wall");
    wall->SetLayer(kObstacle);
    Collision hit;
    hit.gameObject = wall;
    hit.relativeVelocity = {0, 0, -12};
    // Both normals point against the wall's z axis, so the whole relative speed of 12 lies along
    // them and the hit falls in the sparks' band.
    hit.contacts = {ContactPoint{{0.3f, 0.6f, 2.2f}, {0, 0, -1}}, ContactPoint{{-0.3f, 0.6f, 2.2f}, {0, 0, -1}}};
    ParticleSystem* sparks = vfx->CollisionParticlesList[0].Particles.Get();
    ParticleSystem* debris = vfx->DefaultCollisionParticles.Get();

    vfx->PlayCollisionParticles(car, &hit);
    EXPECT_EQ(sparks->particleCount(), 0) << "nobody sees the car";
    // No camera draws the car here, so its views are marked as visible by hand.
    for (auto& view : car->BaseViews) view->Internal_SetVisible(true);
    Advance(0.6f);  // visibility is looked at again after half a second
    vfx->PlayCollisionParticles(car, &hit);
    EXPECT_EQ(sparks->particleCount(), 2 * sparks->emission.burstCount) << "a burst at each contact point";
    // The contacts are handled in their listed order, so the newest particle belongs to the second
    // point.
    EXPECT_LT(Vector3::Distance(sparks->particles().back().position, hit.contacts[1].point), 0.2f);
    // No time has passed since the last burst, so the same hit must add nothing.
    vfx->PlayCollisionParticles(car, &hit);
    EXPECT_EQ(sparks->particleCount(), 2 * sparks->emission.burstCount) << "too soon after the last";
    // A missing collision must be tolerated; the check is simply that the call returns.
    vfx->PlayCollisionParticles(car, nullptr);

    Advance(0.12f);
    Collision graze = hit;
    // The velocity runs along x and the normals along z, so their product is 0. That misses the
    // sparks' band and falls to the default particles.
    graze.relativeVelocity = {12, 0, 0};  // along the wall: nothing along the normal
    vfx->CollisionStay(car, graze);
    EXPECT_EQ(debris->particleCount(), 0) << "a car at rest does not scrape";
    // The controller has to run for a frame with the new velocity before CurrentSpeed reports it,
    // and scraping needs a speed of at least 1.
    car->SetEnabled(true);
    car->RB()->SetVelocity({12, 0, 0});
    engine->Frame(kStep);
    ASSERT_GE(car->CurrentSpeed(), 1);
    vfx->CollisionStay(car, graze);
    EXPECT_GT(debris->particleCount(), 0) << "a graze is below the sparks' band";
}

TEST(VehicleParticlesSetup, WithoutAVehicleTheComponentSaysSoAndSwitchesOff) {
    Engine::Options o;
    o.contentRoot = TG_SOURCE_DIR "/content";
    Engine engine(o);
    SceneManager::CreateEmptyScene("vfx_alone");
    // Recording starts before the component is added, because the message comes while it is being
    // set up.
    LogRecorder log;
    GameObject* go = GameObject::Create("Lone");
    VehicleVFX* vfx = go->AddComponent<VehicleVFX>();
    EXPECT_TRUE(log.Contains("[Lone] VehicleVFX without VehicleController in parent"));
    EXPECT_FALSE(vfx->enabled());
    // The object stays in the scene with its component switched off, and a frame must still run
    // without a vehicle to read from.
    engine.Frame(0.02f);
}

class VehicleParticlesDrift : public DrivingWorld {
protected:
    void TearDown() override {
        // The override points at a member of this fixture, so it is withdrawn before the world and
        // the fixture go away.
        GameController::SetPlayerControlOverride(nullptr);
        DrivingWorld::TearDown();
        Resources::UnloadAll();
    }
};

// A handbrake drift round the skid pad: the rear wheels lay marks and smoke the asphalt, a wheel
// marked StopEmitFX smokes but lays nothing, and the pool stays as small as the slips need.
TEST_F(VehicleParticlesDrift, HandbrakeCirclesLayMarksAndSmokeWithinThePoolAndBudget) {
    // The control is in place before the scene loads, so the player's car is driven by the test
    // from its first frame.
    GameController::SetPlayerControlOverride(&control);
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("samples/skid_pad", &error)) << error;
    engine->Frame(kStep);
    CarController* car = GameController::Instance()->PlayerCar1.Get();
    ASSERT_NE(car, nullptr);
    CarVFX* vfx = car->GetComponentInChildren<CarVFX>();
    ASSERT_NE(vfx, nullptr);
    for (auto& view : car->BaseViews) view->Internal_SetVisible(true);
    Wheel* quiet = car->Wheels[3].Get();
    quiet->StopEmitFX = true;
    const int budget = QualitySettings::current().particleBudget;
    int maxParticles = 0, laidFrames = 0, quietLaid = 0;
    std::set<const TrailRenderer*> seen;
    // 4 s run-up, then 16 s of throttle, full lock and a pulsed handbrake.
    for (float t = 0; t < 20; t += kStep) {
        control.acceleration = t < 4 ? 0.8f : 1.0f;
        control.horizontal = t < 4 ? 0.0f : 1.0f;
        // The handbrake is pulled for the first 0.6 s of every 2 s. From 4 to 20 s that makes
        // eight pulses, starting at 4, 6 and so on to 18.
        control.handBrake = t >= 4 && std::fmod(t, 2.0f) < 0.6f;
        for (auto& view : car->BaseViews) view->Internal_SetVisible(true);
        engine->Frame(kStep);
        maxParticles = std::max(maxParticles, ParticleSystem::liveParticlesOverall());
        bool any = false;
        for (auto& [wheel, trail] : vfx->ActiveTrails) {
            // A wheel whose mark was released keeps an empty entry in the map, which does not
            // count as a laid mark.
            if (!trail) continue;
            any = true;
            seen.insert(trail.Get());
            if (wheel == quiet) ++quietLaid;
        }
        laidFrames += any;
    }
    EXPECT_GT(laidFrames, 50) << "the drifting wheels lay skid marks";
    EXPECT_EQ(quietLaid, 0) << "a wheel marked StopEmitFX lays none";
    EXPECT_GT(maxParticles, 20) << "the asphalt smokes";
    EXPECT_LE(maxParticles, budget);
    // Collecting distinct marks and comparing with the number made shows both that reuse creates
    // no extra ones and that none was made without being laid.
    EXPECT_EQ(static_cast<int>(seen.size()), vfx->TrailsCreated()) << "every mark came from the pool";
    // Marks fade for 20 s; a slip starts at most every pulse of the handbrake on each wheel.
    EXPECT_LE(vfx->TrailsCreated(), 3 * 16);
    std::printf("[drift] %d frames with marks, %d trails made, %d particles at most (budget %d)\n", laidFrames,
                vfx->TrailsCreated(), maxParticles, budget);
}

}  // namespace
