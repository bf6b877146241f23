// What a car's particles and lamps cost per frame: one car and twenty cars drifting in circles on
// asphalt with the physics world running (so wheels slip, smoke and lay marks) and their hazard
// lamps blinking. BM_EffectsUpdate times the effect components' own frame work (VehicleVFX and
// CarVFX, CarLighting) and then the particle and trail simulation of the whole scene; drawing is
// left out. BM_EffectsDrawn draws the same scene in a window at each quality level, with and
// without the effects, so the draw cost they add is the difference of draw_submit_ms.
//
//   bench_vehicle_effects

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/backends/Backends.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "feedback/CarLighting.h"
#include "feedback/VehicleVFX.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"

using namespace tg;

#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace {

constexpr float kDt = 1.0f / 60;

struct DriftWorld {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;
    std::vector<CarController*> cars;
    std::vector<std::unique_ptr<PlainCarControl>> controls;
    float t = 0;

    DriftWorld(int n, bool effects) {
        Debug::SetEcho(false);
        Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";
        engine = std::make_unique<Engine>(o);
        Resources::SetContentRoot(TG_SOURCE_DIR "/content");
        physics = CreatePhysicsWorld();
        engine->SetPhysics(physics.get());
        SceneManager::CreateEmptyScene("effects_bench");
        Screen::SetResolution(1280, 720, false);
        GameObject* pad = GameObject::Create("Pad");
        pad->SetLayer(9);
        pad->transform().SetPosition({0, -0.5f, 0});
        pad->AddComponent<BoxCollider>()->size = {400, 1, 400};
        auto* mf = pad->AddComponent<MeshFilter>();
        mf->generator.kind = "box";
        mf->generator.size = {400, 1, 400};
        pad->AddComponent<MeshRenderer>();
        GameObject* sun = GameObject::Create("Sun");
        sun->transform().SetEulerAngles({50, 30, 0});
        sun->AddComponent<Light>()->type = LightType::Directional;
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 45, -75});
        cam->transform().SetEulerAngles({32, 0, 0});
        cam->AddComponent<Camera>()->farClipPlane = 600;
        GameObject* tpl = Resources::LoadTemplate("cars/hatchback");
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(i % 5) * 24 - 48, z = static_cast<float>(i / 5) * 24 - 30;
            GameObject* go = Instantiate(*tpl, {x, 0.5f, z}, Quaternion::Identity());
            CarController* car = go->GetComponent<CarController>();
            controls.push_back(std::make_unique<PlainCarControl>());
            car->SetCarControl(controls.back().get());
            if (!effects) {
                go->GetComponent<CarLighting>()->SetEnabled(false);
                go->GetComponentInChildren<CarVFX>()->gameObject().SetActive(false);
            }
            cars.push_back(car);
        }
        engine->Frame(kDt);
        for (CarController* car : cars)
            if (CarLighting* l = car->GetComponent<CarLighting>(); l && effects) {
                l->SwitchMainLights();
                l->TurnsEnable(TurnsStates::Alarm);
            }
        while (t < 6) Frame();  // into the slides
    }
    // Full throttle and lock with the handbrake pulled for 0.6 s of every 2 s: the rear wheels
    // keep breaking away and gripping again.
    void Frame() {
        for (auto& c : controls) {
            c->acceleration = 1;
            c->horizontal = 1;
            c->handBrake = std::fmod(t, 2.0f) < 0.6f;
        }
        for (CarController* car : cars)
            for (auto& view : car->BaseViews) view->Internal_SetVisible(true);
        engine->Frame(kDt);
        t += kDt;
    }
};

void BM_EffectsUpdate(benchmark::State& state) {
    DriftWorld world(static_cast<int>(state.range(0)), true);
    std::vector<CarVFX*> vfx;
    std::vector<CarLighting*> lighting;
    for (CarController* car : world.cars) {
        vfx.push_back(car->GetComponentInChildren<CarVFX>());
        lighting.push_back(car->GetComponent<CarLighting>());
        vfx.back()->SetEnabled(false);      // called below instead of by the frame
        lighting.back()->SetEnabled(false);
    }
    double componentsUs = 0, trailsUs = 0;
    int frames = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        world.Frame();
        std::vector<TrailRenderer*> trails = GameObject::FindObjectsOfType<TrailRenderer>();
        state.ResumeTiming();
        const auto a = Clock::now();
        for (size_t i = 0; i < vfx.size(); ++i) {
            vfx[i]->Update();
            lighting[i]->Update();
        }
        const auto b = Clock::now();
        // The trails' own pass (dropping faded points, laying new ones), once more after the frame's.
        for (TrailRenderer* tr : trails) tr->LateUpdate();
        const auto c = Clock::now();
        componentsUs += std::chrono::duration<double, std::micro>(b - a).count();
        trailsUs += std::chrono::duration<double, std::micro>(c - b).count();
        ++frames;
    }
    state.counters["components_us"] = componentsUs / std::max(1, frames);
    state.counters["trails_us"] = trailsUs / std::max(1, frames);
    state.counters["particles"] = ParticleSystem::liveParticlesOverall();
    int trails = 0;
    for (CarVFX* v : vfx) trails += v->TrailsCreated();
    state.counters["trails"] = trails;
}
BENCHMARK(BM_EffectsUpdate)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// The particles' own simulation: every live system advanced by one frame, timed apart.
void BM_ParticleSimulation(benchmark::State& state) {
    DriftWorld world(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        state.PauseTiming();
        world.Frame();
        std::vector<ParticleSystem*> systems = GameObject::FindObjectsOfType<ParticleSystem>();
        state.ResumeTiming();
        for (ParticleSystem* ps : systems) ps->Simulate(kDt);
    }
    state.counters["particles"] = ParticleSystem::liveParticlesOverall();
}
BENCHMARK(BM_ParticleSimulation)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_EffectsDrawn(benchmark::State& state) {
    const bool effects = state.range(1) != 0;
    DriftWorld world(20, effects);
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.audio = false;
    wo.vsync = false;
    WindowBackends win(*world.engine, wo);
    std::string err;
    if (!win.ok(&err)) {
        state.SkipWithError(("no display: " + err).c_str());
        return;
    }
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    world.Frame();
    double submit = 0;
    int frames = 0;
    for (auto _ : state) {
        world.Frame();
        submit += RenderStats::last().drawMs;
        ++frames;
    }
    state.counters["draw_submit_ms"] = submit / std::max(1, frames);
    state.counters["drawCalls"] = RenderStats::last().drawCalls;
    state.counters["particles"] = ParticleSystem::liveParticlesOverall();
    state.SetLabel(std::string(QualitySettings::current().name) + (effects ? ", effects" : ", no effects"));
}
BENCHMARK(BM_EffectsDrawn)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
