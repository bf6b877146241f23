#pragma once
// Small components for the samples/core scene, which shows the engine's own features running
// headless: a spinning hierarchy, delayed calls by operation name, a continuation and a timed
// destruction. They also add a "core_demo" section to the runner's summary line, so a script can
// check the run without reading the log.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"

namespace tg {

// Turns its object about its local axes every frame.
class Spinner final : public Behaviour {
    TG_COMPONENT(Spinner)
public:
    Vector3 DegreesPerSecond{0, 90, 0};  // deg/s about local x, y, z

    void Update() override;
    void Reflect(Reflector& r) override;
};

// Moves its object up and down about its start height.
class Bobber final : public Behaviour {
    TG_COMPONENT(Bobber)
public:
    float Amplitude = 0.5f;  // m
    float Period = 2.0f;     // s per full cycle

    void Start() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    Vector3 m_Start;  // local position at start
};

// A delayed call after `Delay` seconds that destroys `Target`, and a repeating tick.
class DelayedCallDemo final : public Behaviour {
    TG_COMPONENT(DelayedCallDemo)
public:
    float Delay = 1.5f;        // s of game time
    float TickPeriod = 1.0f;   // s
    Ref<GameObject> Target;    // destroyed by the delayed call (may be absent)

    void Start() override;
    void Reflect(Reflector& r) override;

    void Fire();
    void Tick();
    int ticks() const { return m_Ticks; }
    bool fired() const { return m_Fired; }

private:
    int m_Ticks = 0;
    bool m_Fired = false;
};

// A continuation that waits for game seconds, a frame, a physics step and the end of a frame,
// logging each stage.
class ContinuationDemo final : public Behaviour {
    TG_COMPONENT(ContinuationDemo)
public:
    float WaitSeconds = 1.0f;  // s of game time before the first stage

    void Start() override;
    void Reflect(Reflector& r) override;
    int stages() const { return m_Stages; }

private:
    Coroutine Run();
    int m_Stages = 0;
};

// Destroys its own object after `Lifetime` seconds and logs its destroy call.
class TimedDestroyDemo final : public Behaviour {
    TG_COMPONENT(TimedDestroyDemo)
public:
    float Lifetime = 3.0f;  // s of game time

    void Start() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
