// The samples/core scene's components and its summary section.

#include "engine/core/samples/CoreDemo.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace tg {

// Five small components exercise rotation, motion, delayed calls, coroutines and timed
// destruction, and four of them record results in one shared DemoReport. DelayedCallDemo::Start
// clears that report and registers the section, so without that component no section is added, and
// anything written before its Start is lost. The section's callback reads the report when it is
// called, not when it is registered.
TG_REGISTER_COMPONENT(Spinner);
TG_REGISTER_COMPONENT(Bobber);
TG_REGISTER_COMPONENT(DelayedCallDemo);
TG_REGISTER_COMPONENT(ContinuationDemo);
TG_REGISTER_COMPONENT(TimedDestroyDemo);

namespace {
// What the summary section reports; updated by the demo components as they run.
struct DemoReport {
    int ticks = 0;
    bool fired = false;
    int stages = 0;
    bool destroyed = false;
    float spinnerYaw = 0;  // deg, world yaw of the last spinner updated
};
DemoReport& Report() {
    static DemoReport r;
    return r;
}
void AddSection() {
    RunReport::AddSection("core_demo", [] {
        const DemoReport& r = Report();
        char buf[192];
        std::snprintf(buf, sizeof buf,
                      "{\"ticks\": %d, \"delayed_call\": %s, \"continuation_stages\": %d, \"destroyed\": %s, \"spinner_yaw\": %.3f}",
                      r.ticks, r.fired ? "true" : "false", r.stages, r.destroyed ? "true" : "false", r.spinnerYaw);
        return std::string(buf);
    });
}
} // namespace

void Spinner::Update() {
    // Scaled by frame time, so the turn rate does not depend on the frame rate: 90 deg/s over 0.02
    // s turns 1.8 deg, about the object's own axes.
    transform().Rotate(DegreesPerSecond * Time::deltaTime());
    Report().spinnerYaw = transform().eulerAngles().y;
}

void Spinner::Reflect(Reflector& r) { r.Field("DegreesPerSecond", DegreesPerSecond); }

void Bobber::Start() { m_Start = transform().localPosition(); }

void Bobber::Update() {
    // A period of zero or less leaves the object still and avoids dividing by zero.
    if (Period <= 0) return;
    float phase = 2.0f * Mathf::PI * Time::time() / Period;
    // Computed from the start position each time, so no error builds up: Amplitude 0.5 and Period
    // 2 at 0.5 s give the peak, 0.5 above it.
    transform().SetLocalPosition(m_Start + Vector3::Up() * (Amplitude * std::sin(phase)));
}

void Bobber::Reflect(Reflector& r) {
    r.Field("Amplitude", Amplitude);
    r.Field("Period", Period);
}

void DelayedCallDemo::Start() {
    Report() = DemoReport{};
    AddSection();
    Invoke("Fire", Delay);
    if (TickPeriod > 0) InvokeRepeating("Tick", TickPeriod, TickPeriod);
}

void DelayedCallDemo::Fire() {
    m_Fired = true;
    Report().fired = true;
    Debug::Log("[{0}] delayed call at {1} s", gameObject().Name(), Time::time());
    if (Target) Destroy(Target.Get());
}

void DelayedCallDemo::Tick() {
    ++m_Ticks;
    Report().ticks = m_Ticks;
}

void DelayedCallDemo::Reflect(Reflector& r) {
    r.Field("Delay", Delay);
    r.Field("TickPeriod", TickPeriod);
    r.Field("Target", Target);
    // These are the strings Start passes to Invoke and InvokeRepeating, so a rename has to change
    // both places.
    r.Method("Fire", [this] { Fire(); });
    r.Method("Tick", [this] { Tick(); });
}

void ContinuationDemo::Start() { StartCoroutine(Run()); }

Coroutine ContinuationDemo::Run() {
    // The count rises after each wait, so a report of 2 means the run is still waiting for the
    // fixed step, and 4 that it got past the last wait.
    co_await WaitForSeconds(WaitSeconds);
    Report().stages = ++m_Stages;
    Debug::Log("[{0}] continuation: {1} s passed", gameObject().Name(), Time::time());
    co_await NextFrame();
    Report().stages = ++m_Stages;
    co_await WaitForFixedUpdate();
    Report().stages = ++m_Stages;
    co_await WaitForEndOfFrame();
    Report().stages = ++m_Stages;
    Debug::Log("[{0}] continuation finished in frame {1}", gameObject().Name(), Time::frameCount());
}

void ContinuationDemo::Reflect(Reflector& r) { r.Field("WaitSeconds", WaitSeconds); }

void TimedDestroyDemo::Start() { Destroy(&gameObject(), Lifetime); }

void TimedDestroyDemo::OnDestroy() {
    Report().destroyed = true;
    Debug::Log("[{0}] destroyed at {1} s", gameObject().Name(), Time::time());
}

void TimedDestroyDemo::Reflect(Reflector& r) { r.Field("Lifetime", Lifetime); }

} // namespace tg
