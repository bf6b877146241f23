#pragma once
// The game clock. Seconds; the engine advances it once per frame and once per physics step.

#include <cstdint>
#include <string>

namespace tg {

class Time {
public:
    static float deltaTime();            // game seconds of this frame (the fixed step inside FixedUpdate)
    static float unscaledDeltaTime();
    static float fixedDeltaTime();       // 0.02 s by default
    static void SetFixedDeltaTime(float s);
    static float maximumDeltaTime();     // frame time limit before scaling, 0.333 s by default
    static float time();                 // game seconds since start (the step's time inside FixedUpdate)
    static float fixedTime();
    static float unscaledTime();
    static float realtimeSinceStartup(); // wall clock
    static float timeScale();
    static void SetTimeScale(float s);   // clamped at 0 and above; not a number leaves it unchanged
    static int frameCount();
    static bool inFixedTimeStep();
    // Current date and time in UTC: seconds since 1970-01-01 (the headless runner may pin it).
    static int64_t UtcNowSeconds();
    // Pins UtcNowSeconds to a fixed value (the headless runner's reproducible runs); a negative
    // value returns to the system clock.
    static void SetUtcOverride(int64_t secondsSince1970);

    // Engine bookkeeping, not for game code.
    static void Internal_BeginFrame(float realDeltaSeconds);
    // True while another fixed step is due; advances the step clock and enters the step.
    static bool Internal_BeginFixedStep();
    // How far game time is past the last fixed step, in steps (0 … 1).
    static float Internal_StepFraction();
    static void Internal_EndFixedStep();
    // Game seconds as double, for schedules that must not drift over long runs.
    static double Internal_TimeD();
    static double Internal_UnscaledTimeD();
};

} // namespace tg
