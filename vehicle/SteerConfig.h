#pragma once
// Designer values of a car's steering and stability assists. Every curve maps one float to one
// float; the curve defaults are a mild road-car set-up (see docs/vehicles.md).

#include "engine/core/Reflect.h"
#include "engine/math/Curve.h"

namespace tg {

struct SteerConfig {
    float MaxSteerAngle = 25;            // deg, largest steer angle
    bool EnableSteerLimit = true;        // reduce the request with speed when moving forwards
    // Factor against speed, m/s: limits the request and scales the steering rate.
    AnimationCurve SteerLimitCurve = AnimationCurve::Smooth({{0, 1}, {15, 0.7f}, {30, 0.4f}, {50, 0.25f}});
    // Steering rate, deg/s, against |VelocityAngle − CurrentSteerAngle|, deg: wheels turning
    // towards the direction of travel, and whenever no assist is active.
    AnimationCurve SteerChangeSpeedToVelocity = AnimationCurve::Smooth({{0, 120}, {30, 180}, {90, 240}});
    // The same while an assist is active and the wheels turn away from the direction of travel.
    AnimationCurve SteerChangeSpeedFromVelocity = AnimationCurve::Smooth({{0, 90}, {30, 70}, {90, 50}});
    float MaxVelocityAngleForHelp = 120; // deg: drift assists work below this drift angle
    float MinSpeedForHelp = 1.5f;        // m/s: drift assists above it, on-the-spot spin below it
    float HelpDriftIntensity = 0.8f;     // deg of counter-steer per deg of drift angle
    // Extra yaw rate, rad/s, for the handbrake and the on-the-spot spin, against the yaw rate.
    AnimationCurve HandBrakeAngularHelpCurve = AnimationCurve::Smooth({{-3, 0}, {-1.5f, 0.03f}, {0, 0.06f}, {1.5f, 0.5f}, {3, 0.6f}});
    // Yaw-rate help against |drift angle|, deg.
    AnimationCurve AngularHelperCurve = AnimationCurve::Smooth({{0, 0}, {20, 0.02f}, {60, 0.04f}, {120, 0}});
    // Help factor against |yaw rate|, rad/s, when steering the way the car already turns.
    AnimationCurve PositiveChangeIntensity = AnimationCurve::Smooth({{0, 1}, {1, 0.5f}, {2, 0}});
    // The same when steering against the current turn.
    AnimationCurve OppositeChangeIntensity = AnimationCurve::Smooth({{0, 1}, {1, 1.5f}, {2, 2}});

    void Reflect(Reflector& r) {
        r.Field("MaxSteerAngle", MaxSteerAngle);
        r.Field("EnableSteerLimit", EnableSteerLimit);
        r.Field("SteerLimitCurve", SteerLimitCurve);
        r.Field("SteerChangeSpeedToVelocity", SteerChangeSpeedToVelocity);
        r.Field("SteerChangeSpeedFromVelocity", SteerChangeSpeedFromVelocity);
        r.Field("MaxVelocityAngleForHelp", MaxVelocityAngleForHelp);
        r.Field("MinSpeedForHelp", MinSpeedForHelp);
        r.Field("HelpDriftIntensity", HelpDriftIntensity);
        r.Field("HandBrakeAngularHelpCurve", HandBrakeAngularHelpCurve);
        r.Field("AngularHelperCurve", AngularHelperCurve);
        r.Field("PositiveChangeIntensity", PositiveChangeIntensity);
        r.Field("OppositeChangeIntensity", OppositeChangeIntensity);
    }
};

} // namespace tg
