// Cost of a frame's drawing side for a scene of 2,000 objects: gathering and culling (what the
// headless runner does every frame) and, where a display is available, the whole drawn frame
// with draw submission. Counters: renderers visible and draw calls.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"

namespace {
using namespace tg;

// 2,000 boxes on a 50 × 40 grid, 4 m apart, three shared materials; the camera looks along the
// grid from one edge and sees about 1,640 of them.
std::unique_ptr<Engine> BuildScene() {
    Debug::SetEcho(false);
    auto engine = std::make_unique<Engine>(Engine::Options{});
    SceneManager::CreateEmptyScene("bench");
    Screen::SetResolution(1280, 720, false);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({100, 12, -20});
    cam->transform().SetEulerAngles({15, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 400;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>()->type = LightType::Directional;
    std::shared_ptr<Material> mats[3];
    for (int i = 0; i < 3; ++i) {
        mats[i] = std::make_shared<Material>();
        mats[i]->color = Color(0.3f + 0.3f * i, 0.5f, 0.8f - 0.3f * i);
    }
    for (int i = 0; i < 2000; ++i) {
        GameObject* go = GameObject::Create("Box");
        go->transform().SetPosition({static_cast<float>((i % 50) * 4), 1, static_cast<float>((i / 50) * 4)});
        auto* mf = go->AddComponent<MeshFilter>();
        mf->generator.kind = "box";
        mf->generator.size = {2, 2, 2};
        go->AddComponent<MeshRenderer>()->materials = {mats[i % 3]};
    }
    return engine;
}

void BM_Traversal2000(benchmark::State& state) {
    auto engine = BuildScene();
    FrameScene scene;
    for (auto _ : state) {
        Culling::Gather(scene);
        benchmark::DoNotOptimize(scene.renderers.data());
    }
    state.counters["renderers"] = static_cast<double>(scene.renderers.size());
}
BENCHMARK(BM_Traversal2000)->Unit(benchmark::kMicrosecond);

void BM_GatherAndCull2000(benchmark::State& state) {
    auto engine = BuildScene();
    FrameScene scene;
    for (auto _ : state) {
        Culling::Gather(scene);
        Culling::RunCameras(scene);
        benchmark::DoNotOptimize(scene.renderers.data());
    }
    state.counters["visible"] = RenderStats::last().visibleRenderers;
    state.counters["renderers"] = static_cast<double>(scene.renderers.size());
}
BENCHMARK(BM_GatherAndCull2000)->Unit(benchmark::kMicrosecond);

void BM_DrawnFrame2000(benchmark::State& state) {
    auto engine = BuildScene();
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.audio = false;
    wo.vsync = false;
    WindowBackends win(*engine, wo);
    std::string err;
    if (!win.ok(&err)) {
        state.SkipWithError(("no display: " + err).c_str());
        return;
    }
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    engine->Frame(1.0f / 60);  // uploads
    // CPU time per frame of each part, averaged over the run (the frame's wall time also holds
    // the software rasteriser's work when there is no GPU).
    double gather = 0, cull = 0, submit = 0;
    int frames = 0;
    for (auto _ : state) {
        engine->Frame(1.0f / 60);
        const RenderStats& st = RenderStats::last();
        gather += st.gatherMs;
        cull += st.cullMs;
        submit += st.drawMs;
        ++frames;
    }
    const RenderStats& st = RenderStats::last();
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["visible"] = st.visibleRenderers;
    state.counters["traversal_ms"] = gather / std::max(1, frames);
    state.counters["cull_ms"] = cull / std::max(1, frames);
    state.counters["draw_submit_ms"] = submit / std::max(1, frames);
    state.SetLabel(QualitySettings::current().name);
}
BENCHMARK(BM_DrawnFrame2000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
