#pragma once
// The frame driver. One Engine exists per process run (the window, the headless runner, or a
// test fixture). It owns the loaded scenes and the live state of the subsystems
// (engine/core/EngineState.h), and runs the frame in the order written in docs/architecture.md.

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

namespace tg {

class EngineStateSet;

// Backend seams. Each has a headless twin; the engine works with none installed.
class IPhysicsBackend {
public:
    // A backend going away unhooks itself from the engine, so the engine's last destroy calls
    // never reach a freed backend.
    virtual ~IPhysicsBackend();
    // One world step of `dt` seconds (wheels sub-step inside it), then contact, trigger and
    // joint-break calls to components.
    virtual void Step(float dt) = 0;
    // Bodies drawn between steps: before the frame's first step their objects go back to where the
    // last step left them; after the frame's steps they are shown `alpha` (0 … 1) of the way from
    // the step before to the last one.
    virtual void RestoreStepPoses() {}
    virtual void ShowBetweenSteps(float alpha) { (void)alpha; }
    // An object or component is about to go (bodies and colliders leave the world cleanly).
    virtual void OnDestroyed(class Object& obj) { (void)obj; }
};

class IInputBackend {
public:
    virtual ~IInputBackend();
    virtual void Poll() = 0;  // reads devices at the start of the frame
};

class IPresentationBackend {
public:
    virtual ~IPresentationBackend();
    // For each camera: pre-cull and pre-render notices, culling (sets renderer visibility), drawing.
    virtual void Present() = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend();
    virtual void Update() = 0;  // after the frame's updates: listener and source parameters
};

class Engine {
public:
    struct Options {
        std::string contentRoot = "content";
        uint64_t seed = 1;
        bool headless = true;
        bool mobile = false;
    };

    explicit Engine(Options o);
    ~Engine();
    static Engine* Get();  // the current engine, or null

    const Options& options() const { return m_Options; }

    // Runs one frame. `realDeltaSeconds` is the elapsed real time (limited to the maximum frame
    // time, then scaled); the headless runner passes its fixed frame time.
    void Frame(float realDeltaSeconds);
    // Runs frames of `frameDt` until `seconds` of game time have passed (tests).
    void Simulate(float seconds, float frameDt = 1.0f / 60.0f);
    // The same, ending early (between frames) once `stop` reads non-zero: the runner's Ctrl-C.
    void Simulate(float seconds, float frameDt, const volatile std::sig_atomic_t& stop);
    // The frames Simulate runs for `seconds` (0 when they cannot be counted), and running a
    // number of frames with the same early end.
    static int64_t FramesFor(float seconds, float frameDt);
    void SimulateFrames(int64_t frames, float frameDt, const volatile std::sig_atomic_t& stop);

    void SetPhysics(IPhysicsBackend* p) { m_Physics = p; }
    IPhysicsBackend* physics() const { return m_Physics; }
    void SetInput(IInputBackend* i) { m_Input = i; }
    void SetPresentation(IPresentationBackend* p) { m_Presentation = p; }
    void SetAudio(IAudioBackend* a) { m_Audio = a; }

    // Application pause and resume notices to every component.
    void SetApplicationPaused(bool paused);
    void Quit() { m_QuitRequested = true; }
    bool quitRequested() const { return m_QuitRequested; }

    uint64_t fixedStepCount() const { return m_FixedSteps; }

    // Engine bookkeeping: a backend being destroyed leaves the engine.
    void Internal_Unhook(const void* backend);
    // The subsystems' parts of this engine (EngineState<T>::Get reaches them).
    EngineStateSet& Internal_State() { return *m_State; }

private:
    Options m_Options;
    std::unique_ptr<EngineStateSet> m_State;
    IPhysicsBackend* m_Physics = nullptr;
    IInputBackend* m_Input = nullptr;
    IPresentationBackend* m_Presentation = nullptr;
    IAudioBackend* m_Audio = nullptr;
    bool m_Paused = false;
    bool m_QuitRequested = false;
    uint64_t m_FixedSteps = 0;
};

} // namespace tg
