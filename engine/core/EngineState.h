#pragma once
// State of the engine's subsystems that lives in their own files (input, the user interface,
// caches of loaded sounds and textures, shader globals, the frame's drawing figures, the scene's
// light settings). Each subsystem registers how its state starts clean, and every Engine runs
// all of them when it starts and again when it ends, so an engine never finds what an earlier
// one in the same process left behind (a test's, a tool's).
//
// What is not registered, and why (docs/architecture.md, "State outside the engine"): the type
// registry, fonts, generated meshes and the drawing-kind table never change once filled; the
// lists of live cameras, canvases, bodies, colliders, wheels, joints and tagged objects empty
// themselves as their members are destroyed (the engine checks this when it ends); the log, the
// platform, the screen, the quality level and the saved-progress store are the program's, set
// before or beside its engine.

namespace tg {

class EngineState {
public:
    using ResetFn = void (*)();
    // Resets run in the order they were added.
    static void Add(ResetFn reset);
    static void ResetAll();
};

namespace detail {
struct EngineStateRegistrar {
    explicit EngineStateRegistrar(EngineState::ResetFn reset) { EngineState::Add(reset); }
};
} // namespace detail

// In a subsystem's .cpp: TG_ENGINE_STATE(Input, [] { Input::Reset(); });
#define TG_ENGINE_STATE(Name, ...) \
    static ::tg::detail::EngineStateRegistrar s_EngineState_##Name(__VA_ARGS__)

} // namespace tg
