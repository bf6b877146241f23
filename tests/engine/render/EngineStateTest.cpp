// Every engine starts clean whatever an earlier engine in the process left behind: its objects,
// the clock, the summary's sections, held keys, the layer table and gravity, shader globals, the
// last frame's figures, the scene's light settings, cached sounds, the sound mix's levels, volume
// and pause.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Shader.h"

namespace tg {
namespace {

// Walks a table of process-wide state and checks two separate moments for each row: after an
// engine has ended, and after a new one has been built over fresh leftovers. Each row supplies a
// way to dirty the state and a test for its starting value. The loop runs them with an engine
// alive, then with none, then with a second one, so both functions must work without an engine.
TEST(EngineState, EachSubsystemStartsCleanInANewEngineAndIsLeftCleanByAnEndedOne) {
    struct Row {
        const char* name;
        std::function<void()> dirty;   // what a run leaves behind
        std::function<bool()> clean;
    };
    // Where a row dirties two things, clean needs both back: a fixed step of 0.02 with the time
    // scale still at 0.25 fails.
    const Row rows[] = {
        {"a held key",
         [] {
             InputEvent e;
             e.kind = InputEvent::Kind::KeyDown;
             e.key = KeyCode::Space;
             // A whole input frame is played with a key down and no key up, so Space still counts
             // as held afterwards.
             Input::BeginFrame();
             Input::Apply(e);
             Input::EndFrame(0.02f);
         },
         [] { return !Input::GetKey(KeyCode::Space); }},
        {"an object", [] { GameObject::Create("LeftBehind"); }, [] { return GameObject::Find("LeftBehind") == nullptr; }},
        {"a finer fixed step and a slowed clock", [] { Time::SetFixedDeltaTime(0.005f); Time::SetTimeScale(0.25f); },
         [] { return Time::fixedDeltaTime() == 0.02f && Time::timeScale() == 1.0f; }},
        {"a summary section", [] { RunReport::AddSection("left_behind", [] { return std::string("1"); }); },
         [] { return RunReport::SectionNames().empty(); }},
        {"gravity turned off", [] { Physics::SetGravity({0, 0, 0}); }, [] { return Physics::gravity().y == -9.81f; }},
        {"the music turned down", [] { AudioMixer::SetGroupLevel(AudioGroup::Music, 0.05f); },
         [] { return AudioMixer::GroupLevel(AudioGroup::Music) == kMusicLevel; }},
        {"the listener quietened and paused", [] { AudioListener::SetVolume(0.25f); AudioListener::SetPause(true); },
         [] { return AudioListener::volume() == 1.0f && !AudioListener::pause(); }},
        {"a layer pair told not to collide", [] { Physics::IgnoreLayerCollision(11, 9); }, [] { return !Physics::GetIgnoreLayerCollision(11, 9); }},
        {"a shader global", [] { Shader::SetGlobalFloat("_WetRoad", 0.8f); }, [] { return Shader::GetGlobalFloat("_WetRoad") == 0.0f; }},
        {"the last frame's figures", [] { RenderStats::last().drawCalls = 42; }, [] { return RenderStats::last().drawCalls == 0; }},
        {"the scene's fog", [] { RenderSettings::current().fogEnd = 35; }, [] { return RenderSettings::current().fogEnd == Environment{}.fogEnd; }},
        {"a cached sound",
         [] { AudioClip::Find("synth:coin")->SetName("left by the last run"); },
         [] { return AudioClip::Find("synth:coin")->Name() == "synth:coin"; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Held by pointer so that it can be ended halfway through the row, before the second
        // engine exists.
        auto first = std::make_unique<Engine>(Engine::Options{});
        r.dirty();
        // Without this a row whose dirty step did nothing would pass both later checks. Being an
        // ASSERT, it ends the test and the remaining rows do not run.
        ASSERT_FALSE(r.clean()) << "the case does not dirty what it names";
        first.reset();
        EXPECT_TRUE(r.clean()) << "left behind by an ended engine";
        // The first engine is already gone, so its shutdown cannot clear this; the last check
        // therefore rests on the second engine's start alone.
        r.dirty();  // outside any engine (a test's set-up, a tool)
        Engine second{Engine::Options{}};
        // The second engine ends with this pass of the loop, before the next row builds its first.
        EXPECT_TRUE(r.clean()) << "found by a new engine";
    }
}

} // namespace
} // namespace tg
