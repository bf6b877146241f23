// Sound cost per frame with 64 playing sources: the engine's voice update (play state,
// distance, panning) and the device path rendering one 60 Hz frame of stereo through OpenAL's
// loopback mixer.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/backends/OpenAlAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace {
using namespace tg;

// Builds a scene with one listener and a given number of looping sources, then times sound work on
// it for one 60 Hz frame per iteration. One benchmark runs only the mixer's voice update; the
// other follows each update with a sync to the OpenAL device and a loopback render, so its figure
// includes the first one's work. Scene building stays outside both timed loops.
std::unique_ptr<Engine> Sources(int n) {
    Debug::SetEcho(false);
    auto engine = std::make_unique<Engine>(Engine::Options{});
    SceneManager::CreateEmptyScene("bench");
    GameObject::Create("Listener")->AddComponent<AudioListener>();
    const char* clips[] = {"synth:engine_loop", "synth:tyre_roll_asphalt", "synth:wind", "synth:tyre_squeal"};
    for (int i = 0; i < n; ++i) {
        GameObject* go = GameObject::Create("Source");
        float a = i * 0.7f;
        // The angle grows by 0.7 rad and the radius by 1 m per source, so the sources spiral out
        // from 5 m to 68 m for n = 64 and differ in distance and direction.
        go->transform().SetPosition({std::cos(a) * (5.0f + i), 0, std::sin(a) * (5.0f + i)});
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = AudioClipRef(clips[i % 4]);
        s->loop = true;
        s->spatialBlend = 1;
        // For n = 64 the pitches run from 0.6 to 1.23, so sources sharing a clip still play at
        // different rates.
        s->pitch = 0.6f + 0.01f * i;
        s->Play();
    }
    return engine;
}

void BM_VoiceUpdate64(benchmark::State& state) {
    auto engine = Sources(64);
    for (auto _ : state) AudioMixer::Update(1.0f / 60);
    state.counters["voices"] = static_cast<double>(AudioMixer::voices().size());
}
BENCHMARK(BM_VoiceUpdate64)->Unit(benchmark::kMicrosecond);

void BM_DeviceMix64(benchmark::State& state) {
    auto engine = Sources(64);
    OpenAlAudio al(true);
    if (!al.ok()) {
        state.SkipWithError(al.error().c_str());
        return;
    }
    // 44,100 / 60 = 735 sample frames of two channels, 1,470 floats; the render call takes the
    // frame count, not the float count.
    std::vector<float> out(735 * 2);
    for (auto _ : state) {
        AudioMixer::Update(1.0f / 60);
        al.Sync();
        al.RenderLoopback(out.data(), 735);  // one 60 Hz frame at 44.1 kHz
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sources"] = al.activeSources();
}
BENCHMARK(BM_DeviceMix64)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
