// The frame, in the order written in docs/architecture.md.

#include "engine/core/Engine.h"

#include <cmath>

#include "engine/core/Asset.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/math/Curve.h"

namespace tg {

namespace {
Engine* s_Current = nullptr;
}

IPhysicsBackend::~IPhysicsBackend() {
    if (s_Current && s_Current->physics() == this) s_Current->SetPhysics(nullptr);
}
IInputBackend::~IInputBackend() {
    if (s_Current) s_Current->Internal_Unhook(this);
}
IPresentationBackend::~IPresentationBackend() {
    if (s_Current) s_Current->Internal_Unhook(this);
}
IAudioBackend::~IAudioBackend() {
    if (s_Current) s_Current->Internal_Unhook(this);
}

void Engine::Internal_Unhook(const void* backend) {
    if (m_Physics == backend) m_Physics = nullptr;
    if (m_Input == backend) m_Input = nullptr;
    if (m_Presentation == backend) m_Presentation = nullptr;
    if (m_Audio == backend) m_Audio = nullptr;
}

namespace detail {
EngineStateSet* g_RunningEngineState = nullptr;

EngineStatePart& CurrentEngineStatePart(size_t kind) {
    return (s_Current ? s_Current->Internal_State() : EngineStateSet::StandIn()).Part(kind);
}
} // namespace detail

Engine::Engine(Options o) : m_Options(std::move(o)) {
    if (s_Current)
        Debug::LogError("An Engine on content {0} replaces the running one on {1}", m_Options.contentRoot,
                        s_Current->m_Options.contentRoot);
    // What was made before (outside an engine, or by the engine this one replaces) goes with the
    // state it was made in; then this engine's own parts start fresh.
    Runtime::Get().UnloadAll();
    Resources::UnloadAll();
    m_State = std::make_unique<EngineStateSet>();
    s_Current = this;
    detail::g_RunningEngineState = m_State.get();
    EngineStateSet::DropStandIn();
    Resources::SetContentRoot(m_Options.contentRoot);
    Random::InitState(m_Options.seed);
}

Engine::~Engine() {
    // Every remaining object gets its destroy call while the backends are still installed.
    Runtime::Get().UnloadAll();
    Resources::UnloadAll();
    // Then the state: the summary's sections (they belong to the objects of this run and may not
    // be called once those are gone), the clock, the caches, the subsystems'.
    m_State->Clear();
    if (s_Current == this) {
        s_Current = nullptr;
        detail::g_RunningEngineState = nullptr;
    }
    EngineStateSet::DropStandIn();
}

Engine* Engine::Get() { return s_Current; }

void Engine::Frame(float realDeltaSeconds) {
    Runtime& rt = Runtime::Get();
    rt.inFrame = true;

    // 1. Clock and input.
    Time::Internal_BeginFrame(realDeltaSeconds);
    if (m_Input) m_Input->Poll();

    // 2. Before-first-frame calls.
    rt.RunStarts();

    // 3. Fixed steps catch up with game time (none while the time scale is 0, since game time
    //    then stands still). Behaviours created inside a step start before the next one.
    bool firstStep = true;
    while (Time::Internal_BeginFixedStep()) {
        if (firstStep && m_Physics) m_Physics->RestoreStepPoses();
        firstStep = false;
        rt.RunPhase(1, [](Behaviour& b) { b.FixedUpdate(); });
        if (m_Physics) m_Physics->Step(Time::fixedDeltaTime());
        rt.ResumeList(rt.waitFixed);
        Time::Internal_EndFixedStep();
        ++m_FixedSteps;
        rt.RunStarts();
    }

    if (m_Physics) m_Physics->ShowBetweenSteps(Time::Internal_StepFraction());

    // 4. Frame updates, then continuations waiting for a frame or for seconds, then delayed calls.
    rt.RunPhase(0, [](Behaviour& b) { b.Update(); });
    rt.ResumeFrameWaits();
    rt.RunInvokes();

    // 5. After-frame updates.
    rt.RunPhase(2, [](Behaviour& b) { b.LateUpdate(); });
    if (m_Audio) m_Audio->Update();

    // 6. Cameras: notices, culling, drawing.
    if (m_Presentation) m_Presentation->Present();

    // 7. End of frame: continuations, destructions, a scene change.
    rt.ResumeList(rt.waitEnd);
    rt.ProcessDestroys();
    rt.ProcessLoads();
    rt.ProcessDestroys();  // destroy calls of an unloaded scene may queue more
    rt.CompactLists();
    rt.inFrame = false;
}

void Engine::Simulate(float seconds, float frameDt) {
    static const volatile std::sig_atomic_t never = 0;
    Simulate(seconds, frameDt, never);
}

void Engine::Simulate(float seconds, float frameDt, const volatile std::sig_atomic_t& stop) {
    SimulateFrames(FramesFor(seconds, frameDt), frameDt, stop);
}

int64_t Engine::FramesFor(float seconds, float frameDt) {
    if (!(frameDt > 0) || !std::isfinite(frameDt) || !(seconds > 0)) return 0;
    // Counted in frames, so a time scale of 0 still ends; a count beyond what an integer holds is
    // not converted (the programs refuse such runs before they get here).
    const double count = std::ceil(static_cast<double>(seconds) / frameDt - 1e-6);
    return count < 9.0e18 ? static_cast<int64_t>(count) : 0;
}

void Engine::SimulateFrames(int64_t frames, float frameDt, const volatile std::sig_atomic_t& stop) {
    for (int64_t i = 0; i < frames && !m_QuitRequested && !stop; ++i) Frame(frameDt);
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused == m_Paused) return;
    m_Paused = paused;
    std::vector<Component*> all;
    GameObject::Internal_AllComponents(all);
    std::vector<Ref<Behaviour>> targets;
    for (Component* c : all)
        if (auto* b = dynamic_cast<Behaviour*>(c))
            if (b->gameObject().activeInHierarchy()) targets.emplace_back(b);
    for (auto& r : targets)
        if (Behaviour* b = r.Get()) b->OnApplicationPause(paused);
}

} // namespace tg
