// The main menu scene from its file to its first frame, headless with the physics world: the
// scene read and built, the roster's display models made, the showroom's Start (goal: 300 ms).
// Templates stay cached between runs (as in a game where the menu comes back after a level), and
// the first, cold load is reported apart.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

// Run from the repository root (or build with TG_SOURCE_DIR defined).
#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace tg {
namespace {

void BM_MenuSceneLoad(benchmark::State& state) {
    Debug::SetEcho(false);
    Engine::Options o;
    o.contentRoot = std::string(TG_SOURCE_DIR) + "/content";
    auto engine = std::make_unique<Engine>(o);
    auto physics = CreatePhysicsWorld();
    engine->SetPhysics(physics.get());
    Resources::SetContentRoot(o.contentRoot);
    Prefs::UseMemory();
    const auto t0 = std::chrono::steady_clock::now();
    SceneManager::LoadSceneNow("menu");
    engine->Frame(1.0f / 60.0f);
    state.counters["cold_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (auto _ : state) {
        SceneManager::LoadSceneNow("menu");
        engine->Frame(1.0f / 60.0f);
    }
    engine.reset();
    physics.reset();
}
BENCHMARK(BM_MenuSceneLoad)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tg

BENCHMARK_MAIN();
