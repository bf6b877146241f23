// The game clock. Times accumulate in double so a long run keeps 0.02 s steps exact enough for
// the fixed-step catch-up; the float accessors are what game code reads.

#include "engine/core/Time.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/EngineState.h"
#include "engine/math/Mathf.h"

namespace tg {

namespace {
struct Clock {
    double time = 0;           // game s
    double unscaledTime = 0;   // s
    double fixedTime = 0;      // game s, start of the last step
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;
    float timeScale = 1.0f;
    int frameCount = 0;
    bool inFixed = false;
    int64_t utcOverride = -1;
};
// The running engine's clock: each engine starts at 0 with the default steps and time scale 1.
const EngineState<Clock> s_Clock;
Clock& C() { return s_Clock.Get(); }
const std::chrono::steady_clock::time_point kStart = std::chrono::steady_clock::now();
} // namespace

float Time::deltaTime() { return C().inFixed ? C().fixedDeltaTime : C().deltaTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return C().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float s) {
    // A step below 0.1 ms would make the catch-up loop spin; not a number keeps the old value.
    if (std::isfinite(s) && s >= 0.0001f) C().fixedDeltaTime = s;
}
float Time::maximumDeltaTime() { return C().maximumDeltaTime; }
float Time::time() { return static_cast<float>(C().inFixed ? C().fixedTime : C().time); }
float Time::fixedTime() { return static_cast<float>(C().fixedTime); }
float Time::unscaledTime() { return static_cast<float>(C().unscaledTime); }
float Time::realtimeSinceStartup() {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - kStart).count();
}
float Time::timeScale() { return C().timeScale; }
void Time::SetTimeScale(float s) {
    if (std::isnan(s)) return;
    C().timeScale = s < 0 ? 0 : (s > 100.0f ? 100.0f : s);
}
int Time::frameCount() { return C().frameCount; }
bool Time::inFixedTimeStep() { return C().inFixed; }

int64_t Time::UtcNowSeconds() {
    if (C().utcOverride >= 0) return C().utcOverride;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Time::SetUtcOverride(int64_t s) { C().utcOverride = s; }

void Time::Internal_BeginFrame(float realDeltaSeconds) {
    Clock& c = C();
    if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0) realDeltaSeconds = 0;
    c.unscaledDeltaTime = realDeltaSeconds > c.maximumDeltaTime ? c.maximumDeltaTime : realDeltaSeconds;
    c.deltaTime = c.unscaledDeltaTime * c.timeScale;
    c.time += c.deltaTime;
    c.unscaledTime += c.unscaledDeltaTime;
    ++c.frameCount;
}

bool Time::Internal_BeginFixedStep() {
    Clock& c = C();
    // The tolerance absorbs rounding, so 50 frames of 0.02 s give exactly 50 steps.
    if (c.fixedTime + c.fixedDeltaTime > c.time + 1e-7) return false;
    c.fixedTime += c.fixedDeltaTime;
    c.inFixed = true;
    return true;
}

float Time::Internal_StepFraction() {
    const Clock& c = C();
    if (!(c.fixedDeltaTime > 0)) return 1.0f;
    return Mathf::Clamp01(static_cast<float>((c.time - c.fixedTime) / c.fixedDeltaTime));
}

void Time::Internal_EndFixedStep() { C().inFixed = false; }
double Time::Internal_TimeD() { return C().inFixed ? C().fixedTime : C().time; }
double Time::Internal_UnscaledTimeD() { return C().unscaledTime; }

} // namespace tg
