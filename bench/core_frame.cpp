// The engine frame's own cost: idle components, a standing hierarchy, and cloning a template.

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tg {
namespace {

// Times the engine's frame loop and template cloning on scenes made of three small components: one
// without callbacks, one with an update and one holding an object reference. Each benchmark starts
// from a new engine with an empty scene and builds its objects before the timed loop. The two
// frame benchmarks also run one frame untimed, which keeps first-frame work out of the figure.
class IdleBench final : public Behaviour {
    TG_COMPONENT(IdleBench)
};
TG_REGISTER_COMPONENT(IdleBench);

class UpdatingBench final : public Behaviour {
    TG_COMPONENT(UpdatingBench)
public:
    float acc = 0;
    void Update() override { acc += Time::deltaTime(); }
};
TG_REGISTER_COMPONENT(UpdatingBench);

// Gives each cloned part a reference to another object. Reflect exposes it under the name
// "Target", so the field is visible to code that walks a component's fields.
class LinkBench final : public Behaviour {
    TG_COMPONENT(LinkBench)
public:
    Ref<GameObject> Target;
    void Reflect(Reflector& r) override { r.Field("Target", Target); }
};
TG_REGISTER_COMPONENT(LinkBench);

std::unique_ptr<Engine> Fresh() {
    Debug::SetEcho(false);
    auto e = std::make_unique<Engine>(Engine::Options{});
    SceneManager::CreateEmptyScene("bench");
    return e;
}

// 10,000 components with no frame callbacks and 1,000 with an update, on 1,100 objects.
void BM_FrameIdleAndUpdating(benchmark::State& state) {
    auto engine = Fresh();
    for (int i = 0; i < 1000; ++i) {
        GameObject* go = GameObject::Create("Idle");
        for (int k = 0; k < 10; ++k) go->AddComponent<IdleBench>();
    }
    for (int i = 0; i < 1000; ++i) GameObject::Create("Busy")->AddComponent<UpdatingBench>();
    engine->Frame(1.0f / 60);
    for (auto _ : state) engine->Frame(1.0f / 60);
}
BENCHMARK(BM_FrameIdleAndUpdating)->Unit(benchmark::kMicrosecond);

// 5,000 objects in a tree (each node with up to four children) that nothing moves.
void BM_FrameStandingHierarchy(benchmark::State& state) {
    auto engine = Fresh();
    std::vector<GameObject*> nodes{GameObject::Create("Root")};
    for (int i = 1; i < 5000; ++i) {
        // Parent index (i - 1) / 4 fills the tree level by level: nodes 1 to 4 hang under node 0,
        // node 5 under node 1. It is below i, so the parent already exists.
        GameObject* go = GameObject::Create("Node", &nodes[static_cast<size_t>((i - 1) / 4)]->transform());
        go->transform().SetLocalPosition({1, 0, 0});
        go->AddComponent<IdleBench>();
        nodes.push_back(go);
    }
    (void)nodes.back()->transform().position();
    engine->Frame(1.0f / 60);
    for (auto _ : state) engine->Frame(1.0f / 60);
}
BENCHMARK(BM_FrameStandingHierarchy)->Unit(benchmark::kMicrosecond);

// A 200-object template with internal references, cloned and destroyed again.
void BM_Instantiate200(benchmark::State& state) {
    auto engine = Fresh();
    GameObject* root = GameObject::Create("Template");
    root->SetActive(false);
    std::vector<GameObject*> nodes{root};
    for (int i = 1; i < 200; ++i) {
        GameObject* go = GameObject::Create("Part", &nodes[static_cast<size_t>((i - 1) / 3)]->transform());
        // The target i / 2 is also an earlier node, so references stay inside the template but
        // mostly differ from the parent: part 7 hangs under node 2 and points at node 3.
        go->AddComponent<LinkBench>()->Target = nodes[static_cast<size_t>(i / 2)];
        go->AddComponent<UpdatingBench>();
        nodes.push_back(go);
    }
    for (auto _ : state) {
        GameObject* clone = Instantiate(*root);
        benchmark::DoNotOptimize(clone);
        // Destroying the clone within the iteration keeps the scene from growing, and its cost is
        // part of the figure.
        DestroyImmediate(clone);
    }
}
BENCHMARK(BM_Instantiate200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tg

BENCHMARK_MAIN();
