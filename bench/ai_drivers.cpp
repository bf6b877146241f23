// What computer drivers cost. Whole physics steps of the test circuit with N cars, once driven by
// race drivers and once held on a fixed throttle; the drivers' own work timed on its own; and the
// path queries on their own. The per-step time of the
// 100-driver world against the 0.02 s step is the headless real-time factor.
//
//   bench_ai_drivers --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "ai/AIPath.h"
#include "ai/RaceAIControl.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/ICarControl.h"
#include "vehicle/CarController.h"

using namespace tg;

// Run from the repository root (or build with TG_SOURCE_DIR defined).
#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace {

const char* kCars[] = {"cars/hatchback", "cars/coupe", "cars/pickup", "cars/awd"};

struct World {
    Engine engine;
    std::unique_ptr<IPhysicsBackend> physics;
    AIPath* path = nullptr;
    std::vector<std::unique_ptr<PlainCarControl>> throttles;

    static Engine::Options Opt() {
        Engine::Options o;
        o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
        return o;
    }

    World(int cars, bool drivers) : engine(Opt()) {
        Resources::SetContentRoot(std::string(TG_SOURCE_DIR) + "/content");
        physics = CreatePhysicsWorld();
        engine.SetPhysics(physics.get());
        Time::SetFixedDeltaTime(0.02f);
        AIPath::ClearRegistry();
        SceneManager::CreateEmptyScene("bench_ai");
        if (GameObject* track = Resources::LoadTemplate("tracks/circuit")) Instantiate(*track);
        path = AIPath::FirstPath();
        if (!path) return;
        // Two abreast every 12 m along the track, ahead of the line.
        for (int i = 0; i < cars; ++i) {
            GameObject* tpl = Resources::LoadTemplate(kCars[i % 4]);
            if (!tpl) return;
            const RoutePoint p = path->GetRoutePoint(10.0f + 12.0f * static_cast<float>(i / 2));
            const Vector3 side = -Vector3::Cross(p.Direction, Vector3::Up()).Normalized();
            const Vector3 at = p.Position + side * (i % 2 ? -3.0f : 3.0f) + Vector3(0, 0.6f, 0);
            GameObject* car = Instantiate(*tpl, at, Quaternion::LookRotation(p.Direction));
            if (drivers) {
                car->AddComponent<RaceAIControl>()->AIPath = Ref<AIPath>(path);
            } else if (auto* c = car->GetComponent<CarController>()) {
                throttles.push_back(std::make_unique<PlainCarControl>());
                throttles.back()->acceleration = 0.5f;
                c->SetCarControl(throttles.back().get());
            }
        }
        engine.Simulate(2.0f, 0.02f);  // settle on the suspension, drivers started
    }
    ~World() { engine.SetPhysics(nullptr); }
};

void StepWorld(benchmark::State& state, bool drivers) {
    const int cars = static_cast<int>(state.range(0));
    World world(cars, drivers);
    if (!world.path) {
        state.SkipWithError("the circuit or a car template did not load");
        return;
    }
    for (auto _ : state) world.engine.Frame(0.02f);
    // One physics step per iteration: the inverted rate of N cars per iteration is seconds per
    // car per step.
    state.counters["per_car_s"] = benchmark::Counter(static_cast<double>(cars), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(0.02, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CircuitStepWithRaceDrivers(benchmark::State& state) { StepWorld(state, true); }
void BM_CircuitStepWithFixedThrottle(benchmark::State& state) { StepWorld(state, false); }
BENCHMARK(BM_CircuitStepWithRaceDrivers)->Arg(8)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CircuitStepWithFixedThrottle)->Arg(8)->Arg(100)->Unit(benchmark::kMicrosecond);

// The drivers' own work per physics step (path queries, probes, speed and steering, stuck checks),
// timed apart from the cars and the physics: the engine stops calling the drivers, and each
// iteration calls every driver's fixed update by hand (timed), then runs the step (not timed) with
// the commands they set, so the race goes on as it would.
void BM_RaceDriverLogic(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    World world(cars, true);
    if (!world.path) {
        state.SkipWithError("the circuit or a car template did not load");
        return;
    }
    std::vector<RaceAIControl*> drivers;
    for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects())
        if (auto* d = root->GetComponent<RaceAIControl>()) drivers.push_back(d);
    for (RaceAIControl* d : drivers) d->SetEnabled(false);  // still the cars' control sources
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (RaceAIControl* d : drivers) d->FixedUpdate();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        world.engine.Frame(0.02f);
    }
    state.counters["per_car_s"] = benchmark::Counter(static_cast<double>(drivers.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceDriverLogic)->Arg(8)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One race driver's path work per step: two look-ahead queries and the progress point.
void BM_PathQueries(benchmark::State& state) {
    World world(0, false);
    if (!world.path) {
        state.SkipWithError("the circuit did not load");
        return;
    }
    float d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.path->GetRoutePoint(d + 15.0f));
        benchmark::DoNotOptimize(world.path->GetRoutePoint(d + 35.0f));
        benchmark::DoNotOptimize(world.path->GetRoutePoint(d));
        d += 0.8f;
    }
}
BENCHMARK(BM_PathQueries);

// The starting-progress search of one driver over the 1.5 km circuit (once per driver at start).
void BM_StartingProgressSearch(benchmark::State& state) {
    World world(0, false);
    if (!world.path) {
        state.SkipWithError("the circuit did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PositioningAIControl::FindStartingProgress(*world.path, {40, 0, 300}));
}
BENCHMARK(BM_StartingProgressSearch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
