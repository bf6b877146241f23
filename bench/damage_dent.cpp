// What one dent costs: an impact on a body of about 20,000 vertices (a subdivided box, 2 × 1.2 ×
// 4.5 m) with a mesh collider, through SetDamage and FinalizeDamage: the vertex walk with noise,
// the upload, the normals, the bounds and the collider's mesh handed back (normals and bounds are
// computed when read: the benchmark reads them as drawing a dented car does). The impact point walks
// along the nose so no two dents are alike; the force is the cap (50), the largest dent radius.
//
//   taskset -c 3 bench_damage_dent --benchmark_repetitions=3   (from the repository root)
//
// "BM_DentWithHullRebuild" adds the physics step after the dent, in which the world rebuilds the
// moving body's convex hull from the dented mesh.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "damage/VehicleDamageController.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/core/Log.h"
#include "vehicle/CarController.h"

using namespace tg;

#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace {

struct Body {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;
    VehicleDamageController* vdc = nullptr;
    size_t vertices = 0;

    explicit Body(bool withPhysics) {
        Engine::Options o;
        o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(o);
        if (withPhysics) {
            physics = CreatePhysicsWorld();
            engine->SetPhysics(physics.get());
        }
        SceneManager::CreateEmptyScene("dent_bench");
        Time::SetFixedDeltaTime(0.02f);
        GameObject* root = GameObject::Create("Body");
        root->SetActive(false);
        Rigidbody* rb = root->AddComponent<Rigidbody>();
        rb->SetMass(1200);
        rb->SetUseGravity(false);
        GameObject* hull = GameObject::Create("Hull", &root->transform());
        MeshFilter* mf = hull->AddComponent<MeshFilter>();
        mf->generator.kind = "subdivided_box";
        mf->generator.size = {2, 1.2f, 4.5f};
        mf->generator.subdivisions = 57;  // 6 × 58² = 20,184 vertices
        hull->AddComponent<MeshCollider>();
        vdc = root->AddComponent<VehicleDamageController>();
        vdc->DamageDistanceCurve = AnimationCurve(std::vector<Keyframe>{{0, 1, 0, 0}, {1, 0, 0, 0}});
        root->SetActive(true);
        engine->Frame(0.02f);
        vertices = vdc->DamageableMeshes()[0].Verts.size();
    }
    void Dent(int i) {
        const float x = -0.8f + 0.1f * static_cast<float>(i % 17);
        vdc->SetDamage(DamageData{{x, 0.2f, 2.25f}, {0, 0, -50}, {0, 0, -1}, 1});
        vdc->FinalizeDamage();
        const auto& mesh = vdc->DamageableMeshes()[0].Mesh;
        mesh->EnsureNormals();
        benchmark::DoNotOptimize(mesh->bounds());
    }
};

void BM_Dent(benchmark::State& state) {
    Body body(false);
    int i = 0;
    for (auto _ : state) body.Dent(i++);
    state.counters["vertices"] = static_cast<double>(body.vertices);
    state.counters["max_dent_m"] = body.vdc->MaxDent();
}
// A fixed count of dents per run: thousands on one spot would push the whole nose in until no
// vertex is left within reach, and the figure would time nothing.
BENCHMARK(BM_Dent)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_DentWithHullRebuild(benchmark::State& state) {
    Body body(true);
    int i = 0;
    for (auto _ : state) {
        body.Dent(i++);
        body.engine->Frame(0.02f);
    }
    state.counters["vertices"] = static_cast<double>(body.vertices);
    state.counters["max_dent_m"] = body.vdc->MaxDent();
}
BENCHMARK(BM_DentWithHullRebuild)->Unit(benchmark::kMicrosecond)->Iterations(100);

// One collision event on a shipping car: two contacts at 15 m/s on the nose of the hatchback (hull,
// cabin, bumpers, lamps, panels, wheels and engine all looked at), then the upload. A 50-car
// pile-up frame costs about 50 × this when every car is hit in it (MinTimeBetweenCollisions keeps
// it to one event per car per 0.1 s).
void BM_HatchbackCollisionEvent(benchmark::State& state) {
    Engine::Options o;
    o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
    Engine engine(o);
    Resources::SetContentRoot(o.contentRoot);
    SceneManager::CreateEmptyScene("event_bench");
    GameObject* t = Resources::LoadTemplate("cars/hatchback");
    if (!t) {
        state.SkipWithError("no hatchback template");
        return;
    }
    GameObject* car = Instantiate(*t, {0, 0, 0}, Quaternion::Identity());
    engine.Frame(0.02f);
    auto* vdc = car->GetComponent<VehicleDamageController>();
    int i = 0;
    for (auto _ : state) {
        const float x = -0.6f + 0.1f * static_cast<float>(i++ % 13);
        vdc->SetDamage(DamageData{{x, 0.4f, 1.95f}, {0, 0, -15}, {0, 0, -1}, 1});
        vdc->SetDamage(DamageData{{-x, 0.9f, 1.95f}, {0, 0, -15}, {0, 0, -1}, 1});
        vdc->FinalizeDamage();
    }
    state.counters["meshes"] = static_cast<double>(vdc->DamageableMeshes().size());
    state.counters["max_dent_m"] = vdc->MaxDent();
    state.counters["per_contact_us"] =
        benchmark::Counter(2.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 200 events of at most 4 cm each per spot: the nose dents but keeps its shape.
BENCHMARK(BM_HatchbackCollisionEvent)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A 50-car pile-up on the physics world: five lanes of ten hatchbacks nose to tail, half a metre
// apart, all rolling at 20 m/s at a wall a metre ahead of the front row. The first second of the
// crash (50 frames: every car hits, most of them twice) is timed with the cars' damage on and, for
// the same pile-up, with every damage controller switched off. The difference over the impacts
// the controllers applied is what damage costs per contact in a pile-up frame.
constexpr int kPileUpFrames = 50;

struct PileUp {
    Engine engine;
    std::unique_ptr<IPhysicsBackend> physics;
    int impacts = 0;

    static Engine::Options Opt() {
        Engine::Options o;
        o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
        return o;
    }

    explicit PileUp(bool damage) : engine(Opt()) {
        Debug::SetEcho(false);
        Resources::SetContentRoot(std::string(TG_SOURCE_DIR) + "/content");
        physics = CreatePhysicsWorld();
        engine.SetPhysics(physics.get());
        Time::SetFixedDeltaTime(0.02f);
        SceneManager::CreateEmptyScene("pile_up_bench");
        GameObject* ground = GameObject::Create("Ground");
        ground->SetLayer(9);
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({60, 1, 120});
        GameObject* wall = GameObject::Create("Wall");
        wall->SetLayer(11);
        wall->transform().SetPosition({0, 1.5f, 3.5f});
        wall->AddComponent<BoxCollider>()->SetSize({20, 3, 1});
        GameObject* t = Resources::LoadTemplate("cars/hatchback");
        std::vector<CarController*> cars;
        for (int lane = 0; lane < 5; ++lane)
            for (int row = 0; row < 10; ++row) {
                GameObject* go = t ? Instantiate(*t, {-6.0f + 3.0f * lane, 0.02f, -4.5f * row}, Quaternion::Identity()) : nullptr;
                if (CarController* car = go ? go->GetComponent<CarController>() : nullptr) cars.push_back(car);
            }
        for (int i = 0; i < 15; ++i) engine.Frame(0.02f);  // on the springs
        for (CarController* car : cars) {
            auto* vdc = car->GetComponent<VehicleDamageController>();
            if (damage) vdc->OnDamageAction.Subscribe(this, [this](DamageData) { ++impacts; });
            else vdc->SetEnabled(false);
            car->RB()->SetVelocity({0, 0, 20});
        }
    }
    ~PileUp() { engine.SetPhysics(nullptr); }
};

void BM_PileUpFrame(benchmark::State& state) {
    const bool damage = state.range(0) != 0;
    double impacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pile = std::make_unique<PileUp>(damage);
        state.ResumeTiming();
        for (int f = 0; f < kPileUpFrames; ++f) pile->engine.Frame(0.02f);
        state.PauseTiming();
        impacts += pile->impacts;
        pile.reset();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations()) * kPileUpFrames;
    state.counters["impacts_per_frame"] = impacts / frames;
    state.counters["frame_us"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PileUpFrame)->ArgName("damage")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
