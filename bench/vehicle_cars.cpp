// What a driven car costs per physics step: the car's own logic (engine, gearbox, brakes,
// steering and drift help), its four wheels (ground surface, slip, temperature) and the Bullet
// world, for one car and for fifty. The course is an asphalt pad; every car circles on part
// throttle, held near 45 km/h so the gearbox, the steering limit and the drift help all stay at
// work, and the cars are spaced so they never meet. The motorbikes are timed the same way beside
// them (BM_BikesPhysicsStep): the car's step, two wheels and the bike's balancing, leaning through
// a circle of about 20 m at 29 km/h.
//
//   taskset -c 3 bench_vehicle_cars --benchmark_counters_tabular=true --benchmark_repetitions=3
//   (from the repository root)
//
// Each repetition builds a fresh course, drives 8 s to settle and reach speed, then times a fixed
// window of 10 s of game time (500 steps). After every step (not timed) every car is checked: on
// the pad, above it and with a wheel on the ground; the case reports an error instead of a figure
// the moment one is not.
//
// "per_car_s" is the step time divided by the cars; "realtime_factor" is the 0.02 s step over the
// time the step takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/IGroundEntity.h"

using namespace tg;

#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace {

// The vehicles a course is filled with, taken in turn, and how they circle.
struct Fleet {
    std::vector<const char*> templates;
    float cruise;      // m/s
    float horizontal;  // steering input
};
const Fleet kCars{{"cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup"}, 12.5f, 0.6f};
// A bike steers by leaning: a third of the steering at 8 m/s is already a 20 m circle.
const Fleet kBikes{{"bikes/road_bike", "bikes/dirt_bike"}, 8.0f, 0.3f};
constexpr float kDt = 0.02f;
constexpr int kWindowSteps = 500;  // 10 s of game time
constexpr float kPadInside = 290.0f;  // m from the centre: the pads end at 300

struct Course {
    Engine engine;
    std::unique_ptr<IPhysicsBackend> physics;
    std::vector<CarController*> cars;
    std::vector<std::unique_ptr<PlainCarControl>> controls;
    float cruise = 0;

    static Engine::Options Opt() {
        Engine::Options o;
        o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
        return o;
    }

    Course(int count, const Fleet& fleet) : engine(Opt()), cruise(fleet.cruise) {
        Debug::SetEcho(false);
        Resources::SetContentRoot(std::string(TG_SOURCE_DIR) + "/content");
        physics = CreatePhysicsWorld();
        engine.SetPhysics(physics.get());
        Time::SetFixedDeltaTime(kDt);
        SceneManager::CreateEmptyScene("bench_cars");
        // Tiles of 200 m, as the sample pads are laid.
        GroundConfig* asphalt = Resources::Load<GroundConfig>("ground/asphalt");
        for (int tx = 0; tx < 3; ++tx)
            for (int tz = 0; tz < 3; ++tz) {
                GameObject* g = GameObject::Create("Pad");
                g->SetLayer(9);
                g->transform().SetPosition({-200.0f + 200.0f * tx, -0.5f, -200.0f + 200.0f * tz});
                g->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
                if (asphalt) g->AddComponent<ObjectGroundEntity>()->GroundConfig = Ref<GroundConfig>(asphalt);
            }
        // Ten columns of five, 55 m apart: a circle at this speed and lock stays inside 50 m.
        for (int i = 0; i < count; ++i) {
            GameObject* tpl = Resources::LoadTemplate(fleet.templates[static_cast<size_t>(i) % fleet.templates.size()]);
            if (!tpl) return;
            const float col = static_cast<float>(i % 10), row = static_cast<float>(i / 10);
            const Vector3 at{-250.0f + 55.0f * col, 0.5f, -120.0f + 55.0f * row};
            GameObject* go = Instantiate(*tpl, at, Quaternion::Euler(0, 0, 0));
            CarController* car = go ? go->GetComponent<CarController>() : nullptr;
            if (!car) return;
            controls.push_back(std::make_unique<PlainCarControl>());
            controls.back()->horizontal = fleet.horizontal;
            car->SetCarControl(controls.back().get());
            cars.push_back(car);
        }
        for (int i = 0; i < 400; ++i) Step();  // 8 s: settled and up to speed, circling
    }
    void Step() {
        for (size_t i = 0; i < cars.size(); ++i)
            controls[i]->acceleration = cars[i]->CurrentSpeed() < cruise ? 0.6f : 0.0f;
        engine.Frame(kDt);
    }
    // What is wrong with the first car out of place after the window's step-th step, or an empty
    // text while every car is where it should be.
    std::string Misplaced(int step) const {
        for (size_t i = 0; i < cars.size(); ++i) {
            const Vector3 at = cars[i]->transform().position();
            const char* why = nullptr;
            if (!at.IsFinite()) why = "has a position that is not finite";
            else if (std::fabs(at.x) > kPadInside || std::fabs(at.z) > kPadInside) why = "left the pad";
            else if (at.y < -1.0f) why = "fell below the pad";
            else if (!cars[i]->VehicleIsGrounded()) why = "stopped being grounded";
            if (why)
                return "car " + std::to_string(i) + " " + why + " at t = " + std::to_string(step * kDt) +
                       " s of the window: no figure";
        }
        return {};
    }
    ~Course() { engine.SetPhysics(nullptr); }
};

void RunFleet(benchmark::State& state, const Fleet& fleet) {
    const int count = static_cast<int>(state.range(0));
    Course course(count, fleet);
    if (static_cast<int>(course.cars.size()) != count) {
        state.SkipWithError("a car template did not load (run from the repository root)");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        course.Step();
        state.PauseTiming();
        const std::string why = course.Misplaced(++step);
        state.ResumeTiming();
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    state.counters["per_car_s"] = benchmark::Counter(static_cast<double>(count),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter(kDt, benchmark::Counter::kIsIterationInvariantRate);
    float slowest = 1e9f;
    for (CarController* c : course.cars) slowest = std::min(slowest, c->CurrentSpeed());
    state.counters["slowest_kmh"] = slowest * 3.6f;  // every car still driving
}

void BM_CarsPhysicsStep(benchmark::State& state) { RunFleet(state, kCars); }
void BM_BikesPhysicsStep(benchmark::State& state) { RunFleet(state, kBikes); }
BENCHMARK(BM_CarsPhysicsStep)->Arg(1)->Arg(50)->Iterations(kWindowSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BikesPhysicsStep)->Arg(1)->Arg(50)->Iterations(kWindowSteps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
