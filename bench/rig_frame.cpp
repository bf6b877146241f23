// What the player's rig costs per rendered frame: the shipping desktop rig (input, camera rig,
// dashboard) bound to a test car that moves and slides, without physics or drawing, so the time is
// the rig's own plus the frame's bookkeeping. A frame budget at 60 Hz is 16.7 ms.
//
//   bench_rig_frame
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "control/CameraController.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "game/PlayerController.h"
#include "vehicle/CarController.h"

using namespace tg;

#ifndef TG_SOURCE_DIR
#define TG_SOURCE_DIR "."
#endif

namespace {

struct RigWorld {
    Engine engine{[] {
        Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";
        return o;
    }()};
    CarController* car = nullptr;

    RigWorld() {
        SceneManager::CreateEmptyScene("rig_bench");
        car = Instantiate(*Resources::LoadTemplate("cars/hatchback"))->GetComponent<CarController>();
        car->RB()->SetIsKinematic(true);
        auto* rig = Instantiate(*Resources::LoadTemplate("rigs/player_desktop"))->GetComponent<PlayerController>();
        rig->Initialize(car);
        engine.Frame(1.0f / 60);
    }
    // The car circles at 30 m/s so the camera turns, shakes and hears the wind every frame.
    void Step(float t) {
        const float dt = 1.0f / 60;
        Transform& tr = car->transform();
        tr.SetPosition({60 * std::sin(t * 0.5f), 0.5f, 60 * std::cos(t * 0.5f)});
        tr.SetRotation(Quaternion::Euler(0, t * 0.5f * 57.2958f + 90, 0));
        car->RB()->SetVelocity(tr.forward() * 30);
        engine.Frame(dt);
    }
};

void BM_RigFrame(benchmark::State& state) {
    RigWorld w;
    float t = 0;
    for (auto _ : state) {
        w.Step(t);
        t += 1.0f / 60;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RigFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
