// What computer drivers cost. Whole physics steps of the test circuit with N cars, once driven by
// race drivers and once without drivers (the benchmark itself holds each car at a cruising speed
// and steers it at the line); the drivers' own work timed on its own; and the path queries on
// their own. The per-step time of the 100-driver world against the 0.02 s step is the headless
// real-time factor.
//
//   taskset -c 3 bench_ai_drivers --benchmark_counters_tabular=true --benchmark_repetitions=3
//
// Every case with cars builds a fresh world, lets it run 2 s and then times a fixed window of
// 10 s of game time (500 steps). After every step (not timed) each car is checked: still
// within 10 m of the centre line of the 12 m road, above it and with a wheel on the ground. The
// case reports an error instead of a figure the moment one is not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIPath.h"
#include "ai/RaceAIControl.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"

using namespace tg;

// Run from the repository root (or build with TG_SOURCE_DIR defined).
#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace {

const char* kCars[] = {"cars/hatchback", "cars/coupe", "cars/pickup", "cars/awd"};
constexpr float kDt = 0.02f;
constexpr int kWindowSteps = 500;    // 10 s of game time
constexpr float kOffLine = 10.0f;    // m from the centre line: off the road and its verges
constexpr float kCruise = 12.0f;     // m/s, the driverless cars' speed

struct World {
    Engine engine;
    std::unique_ptr<IPhysicsBackend> physics;
    AIPath* path = nullptr;
    std::vector<CarController*> cars;
    std::vector<float> along;  // m along the path of each car, followed step by step
    std::vector<std::unique_ptr<PlainCarControl>> throttles;  // driverless cars only

    static Engine::Options Opt() {
        Engine::Options o;
        o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
        return o;
    }

    World(int count, bool drivers) : engine(Opt()) {
        Resources::SetContentRoot(std::string(TG_SOURCE_DIR) + "/content");
        physics = CreatePhysicsWorld();
        engine.SetPhysics(physics.get());
        Time::SetFixedDeltaTime(kDt);
        AIPath::ClearRegistry();
        SceneManager::CreateEmptyScene("bench_ai");
        if (GameObject* track = Resources::LoadTemplate("tracks/circuit")) Instantiate(*track);
        path = AIPath::FirstPath();
        if (!path) return;
        // Two abreast every 12 m along the track, ahead of the line.
        for (int i = 0; i < count; ++i) {
            GameObject* tpl = Resources::LoadTemplate(kCars[i % 4]);
            if (!tpl) return;
            const RoutePoint p = path->GetRoutePoint(10.0f + 12.0f * static_cast<float>(i / 2));
            const Vector3 side = -Vector3::Cross(p.Direction, Vector3::Up()).Normalized();
            const Vector3 at = p.Position + side * (i % 2 ? -3.0f : 3.0f) + Vector3(0, 0.6f, 0);
            GameObject* car = Instantiate(*tpl, at, Quaternion::LookRotation(p.Direction));
            auto* c = car ? car->GetComponent<CarController>() : nullptr;
            if (!c) return;
            cars.push_back(c);
            along.push_back(10.0f + 12.0f * static_cast<float>(i / 2));
            if (drivers) {
                car->AddComponent<RaceAIControl>()->AIPath = Ref<AIPath>(path);
            } else {
                throttles.push_back(std::make_unique<PlainCarControl>());
                c->SetCarControl(throttles.back().get());
            }
        }
        for (int i = 0; i < 100; ++i) Step();  // 2 s: settled on the suspension, drivers started
        ready = true;
    }
    bool ready = false;

    // One physics step; the driverless cars first get their commands.
    void Step() {
        for (size_t i = 0; i < throttles.size(); ++i) {
            CarController& c = *cars[i];
            const RoutePoint aim = path->GetRoutePoint(along[i] + 12.0f);
            const Vector3 local = c.transform().InverseTransformPoint(aim.Position);
            throttles[i]->horizontal = Mathf::Clamp(std::atan2(local.x, local.z) * Mathf::Rad2Deg / c.Steer.MaxSteerAngle, -1.0f, 1.0f);
            throttles[i]->acceleration = c.CurrentSpeed() < kCruise ? 0.5f : 0.0f;
        }
        engine.Frame(kDt);
    }

    // Follows every car along the path after the window's step-th step: what is wrong with the
    // first car out of place, or an empty text while every car is where it should be.
    std::string Misplaced(int step) {
        for (size_t car = 0; car < cars.size(); ++car) {
            const char* why = nullptr;
            const Vector3 at = cars[car]->transform().position();
            if (!at.IsFinite()) {
                why = "has a position that is not finite";
            } else {
                RoutePoint p = path->GetRoutePoint(along[car]);
                along[car] += Vector3::Dot(at - p.Position, p.Direction);
                p = path->GetRoutePoint(along[car]);
                const Vector3 off = at - p.Position;
                if (off.y < -3.0f) why = "fell below the road";
                else if (Vector3(off.x, 0, off.z).Magnitude() > kOffLine) why = "left the road";
                else if (!cars[car]->VehicleIsGrounded()) why = "stopped being grounded";
            }
            if (why)
                return "car " + std::to_string(car) + " " + why + " at t = " + std::to_string(step * kDt) +
                       " s of the window: no figure";
        }
        return {};
    }
    ~World() { engine.SetPhysics(nullptr); }
};

void StepWorld(benchmark::State& state, bool drivers) {
    const int cars = static_cast<int>(state.range(0));
    World world(cars, drivers);
    if (!world.ready) {
        state.SkipWithError("the circuit or a car template did not load");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        world.Step();
        state.PauseTiming();
        const std::string why = world.Misplaced(++step);
        state.ResumeTiming();
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    // One physics step per iteration: the inverted rate of N cars per iteration is seconds per
    // car per step.
    state.counters["per_car_s"] = benchmark::Counter(static_cast<double>(cars), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(kDt, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CircuitStepWithRaceDrivers(benchmark::State& state) { StepWorld(state, true); }
void BM_CircuitStepWithoutDrivers(benchmark::State& state) { StepWorld(state, false); }
BENCHMARK(BM_CircuitStepWithRaceDrivers)->Arg(8)->Arg(100)->Iterations(kWindowSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CircuitStepWithoutDrivers)->Arg(8)->Arg(100)->Iterations(kWindowSteps)->Unit(benchmark::kMicrosecond);

// The drivers' own work per physics step (path queries, probes, speed and steering, stuck checks),
// timed apart from the cars and the physics: the engine stops calling the drivers, and each
// iteration calls every driver's fixed update by hand (timed), then runs the step (not timed) with
// the commands they set, so the race goes on as it would.
void BM_RaceDriverLogic(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    World world(cars, true);
    if (!world.ready) {
        state.SkipWithError("the circuit or a car template did not load");
        return;
    }
    std::vector<RaceAIControl*> drivers;
    for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects())
        if (auto* d = root->GetComponent<RaceAIControl>()) drivers.push_back(d);
    for (RaceAIControl* d : drivers) d->SetEnabled(false);  // still the cars' control sources
    int step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (RaceAIControl* d : drivers) d->FixedUpdate();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        world.engine.Frame(kDt);
        const std::string why = world.Misplaced(++step);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["per_car_s"] = benchmark::Counter(static_cast<double>(drivers.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceDriverLogic)->Arg(8)->Arg(100)->Iterations(kWindowSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One race driver's path work per step: two look-ahead queries and the progress point.
void BM_PathQueries(benchmark::State& state) {
    World world(0, false);
    if (!world.ready) {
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
    if (!world.ready) {
        state.SkipWithError("the circuit did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PositioningAIControl::FindStartingProgress(*world.path, {40, 0, 300}));
}
BENCHMARK(BM_StartingProgressSearch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
