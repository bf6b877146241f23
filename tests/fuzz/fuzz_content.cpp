// libFuzzer target for content: any bytes as a scene file must give either an error text or a
// scene that plays a few frames (every game component registered, the physics world installed)
// and unloads, never a crash, a hang or a sanitizer report. Build with clang:
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -DTG_BUILD_FUZZ=ON -DTG_SANITIZE=ON
//   cmake --build build/fuzz --target fuzz_content
//   build/fuzz/fuzz_content -max_len=8192 -timeout=10 tests/fuzz/corpus content/scenes/samples
//
// tests/fuzz/corpus holds the inputs that once found a fault (two components of one object
// destroyed in one frame, a box without forward gears, waypoints far out, a weight map too large
// to allocate, sound names out of the content folder, a very long driver name); the samples seed
// the rest. Not part of the test run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/ContentLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tg::Engine* engine = [] {
        tg::Debug::SetEcho(false);
        tg::Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";  // templates and assets named by the input
        o.headless = true;
        auto* e = new tg::Engine(o);
        // Kept for the whole process and never destroyed: static teardown order is not ours.
        e->SetPhysics(tg::CreatePhysicsWorld().release());
        return e;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    auto scene = std::make_unique<tg::Scene>("fuzz", -1);
    std::string error;
    if (!tg::content::LoadSceneText(text, "fuzz.json", *scene, error)) return 0;
    // Played: the creation calls, a few frames with physics steps, then the unload's destroy calls.
    tg::Runtime::Get().MakeLive(std::move(scene));
    for (int i = 0; i < 3; ++i) engine->Frame(1.0f / 60.0f);
    tg::SceneManager::CreateEmptyScene("empty");
    engine->Frame(1.0f / 60.0f);
    return 0;
}
