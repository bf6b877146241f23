// libFuzzer target for the content loader: any bytes as a scene file must give either a scene
// or an error text, never a crash, a hang or a sanitizer report. Build with clang:
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -DTG_BUILD_FUZZ=ON -DTG_SANITIZE=ON
//   cmake --build build/fuzz --target fuzz_content
//   build/fuzz/fuzz_content -max_len=4096 content/scenes/samples    # seeds from real scenes
//
// Not part of the test run.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/ContentLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tg::Engine* engine = [] {
        tg::Debug::SetEcho(false);
        tg::Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";  // templates and assets named by the input
        return new tg::Engine(o);
    }();
    (void)engine;
    std::string text(reinterpret_cast<const char*>(data), size);
    tg::Scene scratch("fuzz", -1);
    std::string error;
    tg::content::LoadSceneText(text, "fuzz.json", scratch, error);
    return 0;
}
