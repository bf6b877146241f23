#pragma once
// What every computer driver does when its car stops moving although it asks for a pedal: wait,
// then back out for a while with the steering turned the other way, and if it gets stuck again
// soon after, put the car back on its wheels.
//
// Timeline with the default tuning: stuck for ReverceWaitTime (2 s) → reverse for ReverceTime
// (2 s) → stuck again within BetweenReverceTimeForReset (6 s) of the reversal's end → reset.
// LastReverceTime starts at 0, so a car stuck within the first 6 s of the clock is reset at once
// rather than reversed.

#include <cmath>

#include "ai/BaseAIConfig.h"

namespace tg {

struct StuckRecovery {
    bool Reverse = false;        // reversing now
    float ReverseTimer = 0;      // s stuck (while driving) or s reversed (while reversing)
    float PrevSpeed = 0;         // m/s; stays 0, so "speed changed by less than 1" means "below 1 m/s"
    float LastReverceTime = 0;   // clock s at which the last reversal ended

    enum class Action {
        None,           // not stuck: the step's controls stand
        Waiting,        // stuck, still waiting: the step's controls stand
        StartReversal,  // flip the steering, apply the reverse demand, start reversing
        ResetCar,       // zero the controls and reset the car
    };

    // End of a forward step. pedalSum is the driver's Vertical reading (accelerator + brake),
    // speed the car's CurrentSpeed (m/s), dt the physics step (s), clock the game time (s).
    Action Step(float pedalSum, float speed, float dt, float clock, const BaseAIConfig& c) {
        const bool stuck = pedalSum > 0.1f && std::fabs(speed - PrevSpeed) < 1.0f && speed < 10.0f;
        if (!stuck) {
            ReverseTimer = 0;
            return Action::None;
        }
        if (ReverseTimer < c.ReverceWaitTime) {
            ReverseTimer += dt;
            return Action::Waiting;
        }
        ReverseTimer = 0;
        if (clock - LastReverceTime > c.BetweenReverceTimeForReset) {
            Reverse = true;
            return Action::StartReversal;
        }
        return Action::ResetCar;
    }

    // A physics step while reversing; the controls set when the reversal began are held.
    void StepReversing(float dt, float clock, const BaseAIConfig& c) {
        if (ReverseTimer < c.ReverceTime) {
            ReverseTimer += dt;
        } else {
            LastReverceTime = clock;
            ReverseTimer = 0;
            Reverse = false;
        }
    }
};

} // namespace tg
