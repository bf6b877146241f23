#pragma once
// The one plain control record between deciders and the vehicle. The player's input, every
// computer driver, a recorded script and a test write the same six values; the car reads only
// them, every physics step.

#include "engine/math/Mathf.h"

namespace tg {

class ICarControl {
public:
    virtual ~ICarControl() = default;
    virtual float Acceleration() const = 0;  // 0 … 1, throttle
    virtual float BrakeReverse() const = 0;  // 0 … 1, brake; selects reverse in an automatic box
    virtual float Horizontal() const = 0;    // −1 … 1, steering, positive to the right
    virtual float Pitch() const = 0;         // −1 … 1, rider lean on a motorbike, positive forwards
    virtual bool HandBrake() const = 0;
    virtual bool Boost() const = 0;
    // A driver that follows a path: a car whose own source this is keeps it when the player's
    // rig binds (the control seat's rule, ControlSeat.h).
    virtual bool FollowsPath() const { return false; }
};

// The values come from outside the vehicle (a device, a script, a driver's arithmetic), so the
// vehicle reads each through one of these as it takes it from the source, and nowhere after: a
// value out of range is held to it, a NaN or infinity reads as released (pedal) or centred (axis).
inline float ControlPedal(float v) { return Mathf::IsFinite(v) ? Mathf::Clamp01(v) : 0.0f; }
inline float ControlAxis(float v) { return Mathf::IsFinite(v) ? Mathf::Clamp(v, -1.0f, 1.0f) : 0.0f; }

// A control source that holds plain values (tests, scripts, the runner's default of all zero).
class PlainCarControl : public ICarControl {
public:
    float acceleration = 0, brakeReverse = 0, horizontal = 0, pitch = 0;
    bool handBrake = false, boost = false;
    float Acceleration() const override { return acceleration; }
    float BrakeReverse() const override { return brakeReverse; }
    float Horizontal() const override { return horizontal; }
    float Pitch() const override { return pitch; }
    bool HandBrake() const override { return handBrake; }
    bool Boost() const override { return boost; }
};

} // namespace tg
