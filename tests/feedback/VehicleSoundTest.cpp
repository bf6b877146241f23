// Vehicle sound: which clip a contact plays, the engine's pitch, the sandbox's cars driving on
// asphalt with the physics world running, and the mix of a scripted drive rendered to samples
// through OpenAL's loopback device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/backends/Backends.h"
#include "engine/backends/OpenAlAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "feedback/VehicleSFX.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/Wheel.h"
#include "support/EngineWorld.h"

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

// The car's sound set on something that is not a car (a trailer, or no vehicle at all) says so
// once and stays wholly silent: no engine, no impacts, and no scrape that would never stop.
class MisplacedCarSound : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        Setup s;
        s.physics = true;
        StartEngine(s);
    }
};

TEST_F(MisplacedCarSound, IsLoggedOnceAndStaysSilentThroughContacts) {
    struct Case { const char* name; bool vehicle; const char* error; };
    const Case cases[] = {
        {"on a vehicle that is not a car", true, "[Sound] CarSFX without CarController in parent"},
        {"on no vehicle at all", false, "[Sound] VehicleSFX without VehicleController in parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMixer::Clear();
        HeadlessBackends headless(*engine);
        LogRecorder log;
        GameObject* trailer = GameObject::Create("Trailer");
        // Rolling along at 8 m/s, so a contact would scrape.
        Rigidbody* body = trailer->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetVelocity({0, 0, 8});
        VehicleController* vehicle = c.vehicle ? trailer->AddComponent<VehicleController>() : nullptr;
        GameObject* tpl = Resources::LoadTemplate("rigs/car_sound");
        ASSERT_NE(tpl, nullptr);
        GameObject* sound = Instantiate(*tpl, &trailer->transform());
        sound->SetName("Sound");
        ASSERT_NE(sound->GetComponent<CarSFX>(), nullptr);
        engine->Frame(0.02f);
        body->SetVelocity({0, 0, 8});
        engine->Frame(0.02f);
        if (vehicle) {
            ASSERT_GT(vehicle->CurrentSpeed(), 1);
        }
        EXPECT_TRUE(log.Contains(c.error));
        int said = 0;
        for (auto& [level, line] : log.lines) said += line.find("SFX without") != std::string::npos;
        EXPECT_EQ(said, 1);
        EXPECT_FALSE(sound->GetComponent<CarSFX>()->isActiveAndEnabled());
        if (vehicle) {
            Collision hit;
            hit.relativeVelocity = {0, 0, -12};
            hit.contacts.push_back({{0, 0, 2}, {0, 0, -1}, 0});
            Collision rub = hit;
            rub.relativeVelocity = {8, 0, 0};   // along the surface: a scrape
            vehicle->CollisionAction.Invoke(vehicle, hit);
            vehicle->CollisionStayAction.Invoke(vehicle, rub);
        }
        for (int i = 0; i < 10; ++i) engine->Frame(0.02f);
        EXPECT_TRUE(AudioMixer::voices().empty()) << AudioMixer::voices().size() << " sounds play";
        Destroy(trailer);
        engine->Frame(0.02f);
    }
}

// The sandbox with physics: the player's car drives on asphalt, then stands.
class SandboxSound : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        Prefs::UseMemory();
        StartEngine({.scene = "", .physics = true});
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow("sandbox", &error)) << error;
        engine->Frame(0.02f);
        car = GameObject::Find("Car_0") ? GameObject::Find("Car_0")->GetComponent<CarController>() : nullptr;
        ASSERT_NE(car, nullptr);
        sfx = car->GetComponentInChildren<CarSFX>();
        ASSERT_NE(sfx, nullptr);
        car->SetCarControl(&control);
    }
    void Simulate(float seconds) { engine->Simulate(seconds, 0.02f); }

    // The tyre source of the surface the front-left wheel stands on.
    AudioSource* TyreSource() {
        GroundConfig* g = car->Wheels[0]->CurrentGroundConfig();
        auto it = sfx->WheelSounds.find(g);
        return it == sfx->WheelSounds.end() ? nullptr : it->second.Source;
    }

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

// The drive rendered to samples: one loopback device hears the whole mix, others one part of it
// each (the engine, the tyres on the ground, the effects, the music), frame by frame. The frames
// are sorted by what the car did (rolling straight on asphalt or on grass, its wheels slipping
// on asphalt) and the levels of each kind compared; then an impact's first milliseconds.
TEST_F(SandboxSound, TheMixPutsTheEngineFirstTheRoadUnderItAndASlideAndImpactsClearlyOnTop) {
    constexpr int kRate = 44100;
    struct Meter { unsigned groups; std::unique_ptr<OpenAlAudio> al; };
    Meter meters[] = {{kAllAudioGroups, nullptr}, {AudioGroupBit(AudioGroup::Engine), nullptr},
                      {AudioGroupBit(AudioGroup::Surface), nullptr}, {AudioGroupBit(AudioGroup::Effects), nullptr},
                      {AudioGroupBit(AudioGroup::Music), nullptr}};
    enum { kAll, kEngine, kSurface, kEffects, kMusic, kMeters };
    for (Meter& m : meters) {
        m.al = std::make_unique<OpenAlAudio>(true, kRate);
        if (!m.al->ok()) GTEST_SKIP() << "no OpenAL loopback: " << m.al->error();
        m.al->ListenOnly(m.groups);
    }
    HeadlessBackends headless(*engine);   // culling, so the car counts as seen for its impacts
    engine->SetAudio(meters[kAll].al.get());

    // The level's music, as a scene plays it.
    GameObject* music = GameObject::Create("Music");
    music->SetTag("music");
    AudioSource* loop = music->AddComponent<AudioSource>();
    loop->clip = "synth:music_loop";
    loop->loop = true;
    loop->group = AudioGroup::Music;
    loop->Play();

    enum Kind { kOther, kStraight, kGrass, kSlide, kKinds };
    double energy[kKinds][kMeters] = {};
    int frames[kKinds] = {};
    Kind last = kOther;
    int held = 0;
    const float dt = 0.02f;
    const int n = static_cast<int>(dt * kRate);
    std::vector<float> lr(static_cast<size_t>(n) * 2);
    // Levels are weighted as the ear hears them: two first-order high-passes (150 Hz and 600 Hz)
    // follow the ear's falling sensitivity below 1 kHz, so a low engine note and a high hiss of
    // the same power are told apart as a listener tells them apart.
    struct Weighting {
        float a1 = std::exp(-2 * 3.14159265f * 150 / kRate), a2 = std::exp(-2 * 3.14159265f * 600 / kRate);
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        float operator()(float x) {
            y1 = a1 * (y1 + x - x1);
            x1 = x;
            y2 = a2 * (y2 + y1 - x2);
            x2 = y1;
            return y2;
        }
    };
    Weighting weights[kMeters];
    auto frame = [&](Kind kind, std::vector<float>* keep) {
        engine->Frame(dt);
        for (int i = 1; i < kMeters; ++i) meters[i].al->Sync();
        // A kind counts once it has lasted a little (the tyre sound takes a tenth of a second to follow).
        held = kind == last ? held + 1 : 0;
        last = kind;
        const Kind counted = held >= 6 ? kind : kOther;
        frames[counted] += 1;
        for (int i = 0; i < kMeters; ++i) {
            meters[i].al->RenderLoopback(lr.data(), n);
            double e = 0;
            for (size_t k = 0; k < lr.size(); k += 2) {
                const float w = weights[i](0.5f * (lr[k] + lr[k + 1]));
                e += static_cast<double>(w) * w;
            }
            energy[counted][i] += e / static_cast<double>(n);
            if (keep && i == kEffects) keep->insert(keep->end(), lr.begin(), lr.end());
        }
    };
    auto kindNow = [&]() {
        bool asphalt = true, grass = true;
        float slip = 0;
        for (auto& w : car->Wheels) {
            GroundConfig* g = w->CurrentGroundConfig();
            asphalt = asphalt && g && g->Caption == "Asphalt";
            grass = grass && g && g->Caption == "Grass";
            slip = std::max(slip, w->SlipNormalized());
        }
        if (asphalt && slip >= 0.6f) return kSlide;
        if (slip >= 0.4f || car->CurrentSpeed() < 5) return kOther;  // 0.4: where the skid clip takes over
        return asphalt ? kStraight : grass ? kGrass : kOther;
    };
    // Full throttle away from the grid (the front wheels spin at first), then off the road to the
    // right and on across the grass.
    control.acceleration = 1;
    for (float t = 0; t < 6.0f; t += dt) {
        control.horizontal = t > 2.5f && t < 3.3f ? 0.35f : 0.0f;
        frame(kindNow(), nullptr);
    }
    auto db = [&](Kind k, int meter) { return 10 * std::log10(energy[k][meter] / std::max(1, frames[k]) + 1e-12); };
    for (Kind k : {kStraight, kGrass, kSlide})
        ASSERT_GE(frames[k], 10) << "the drive did not " << (k == kStraight ? "roll straight on asphalt" : k == kGrass ? "roll on grass" : "slip on asphalt");
    char levels[256];
    std::snprintf(levels, sizeof levels, "heard dB, engine / surface / music: straight %.1f / %.1f / %.1f, grass %.1f / %.1f, slide %.1f / %.1f",
                  db(kStraight, kEngine), db(kStraight, kSurface), db(kStraight, kMusic), db(kGrass, kEngine), db(kGrass, kSurface),
                  db(kSlide, kEngine), db(kSlide, kSurface));
    SCOPED_TRACE(levels);
    // Rolling, the road and the grass sit well under the engine; the music under the car.
    EXPECT_LT(db(kStraight, kSurface), db(kStraight, kEngine) - 8) << "asphalt";
    EXPECT_LT(db(kGrass, kSurface), db(kGrass, kEngine) - 8) << "grass";
    EXPECT_LT(db(kStraight, kMusic), db(kStraight, kEngine) - 8) << "music";
    // Slipping wheels squeal: far over the rolling tyres, and over the engine.
    EXPECT_GT(db(kSlide, kSurface), db(kStraight, kSurface) + 10);
    EXPECT_GT(db(kSlide, kSurface), db(kSlide, kEngine));

    // An impact starts soft: its first millisecond is far under the ones that follow.
    Collision hit;
    hit.relativeVelocity = car->transform().forward() * -12.0f;
    hit.contacts.push_back({car->transform().position() + car->transform().forward() * 2.0f, car->transform().forward() * -1.0f, 0});
    std::vector<float> effects;
    frame(kOther, &effects);   // what the effects play before the impact
    const size_t before = effects.size();
    car->CollisionAction.Invoke(car, hit);
    frame(kOther, &effects);
    auto rms = [&](float fromMs, float toMs) {
        double e = 0;
        size_t a = before + static_cast<size_t>(fromMs * kRate / 1000) * 2, b = before + static_cast<size_t>(toMs * kRate / 1000) * 2;
        for (size_t i = a; i < b; ++i) e += static_cast<double>(effects[i]) * effects[i];
        return std::sqrt(e / static_cast<double>(b - a));
    };
    ASSERT_GT(rms(4, 12), 0.02) << "the impact is heard";
    EXPECT_LT(rms(0, 1), 0.25 * rms(4, 12)) << "an impact that starts with a click";
    engine->SetAudio(nullptr);
}

}  // namespace
