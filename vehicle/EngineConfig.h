#pragma once
// Designer values of a car's engine, turbo and boost. Defaults are those of a new record; the
// torque curve default is a generic naturally aspirated shape (see docs/vehicles.md).

#include "engine/core/Reflect.h"
#include "engine/math/Curve.h"

namespace tg {

struct EngineConfig {
    float MaxMotorTorque = 150;          // N·m at a curve value of 1, split over the driven wheels
    // Torque factor against engine speed in thousands of rpm.
    AnimationCurve MotorTorqueFromRpmCurve = AnimationCurve::Smooth(
        {{0.0f, 0.55f}, {1.0f, 0.7f}, {2.5f, 0.88f}, {4.0f, 1.0f}, {5.5f, 0.95f}, {7.0f, 0.78f}});
    float MaxRPM = 7000;                 // highest engine speed, rpm
    float MinRPM = 700;                  // idle, rpm
    float RPMEngineToRPMWheelsFast = 15; // 1/s, follow rate when speeding up under throttle (and the cut drop)
    float RPMEngineToRPMWheelsSlow = 4;  // 1/s, follow rate otherwise
    float CutOffRPM = 6800;              // rpm at which the fuel is cut
    float TargetCutOffRPM = 6400;        // rpm the cut drops to
    float CutOffTime = 0.1f;             // s a cut lasts

    bool EnableTurbo = false;
    float TurboIncreaseSpeed = 3;        // 1/s spool-up rate (scaled by rpm / cut-off)
    float TurboDecreaseSpeed = 10;       // 1/s spool-down rate
    float TurboAdditionalTorque = 0.2f;  // extra torque share at full pressure

    bool EnableBoost = false;
    float BoostAmount = 2;               // s of boost in the reserve
    float BoostAdditionalPower = 1;      // extra torque share while boosting

    float ProbabilityBackfire = 0.2f;    // chance of a backfire at a fuel cut or an upshift
    float RPMToNextGear = 6500;          // rpm, automatic upshift
    float RPMToPrevGearDiff = 500;       // rpm, downshift margin

    void Reflect(Reflector& r) {
        r.Field("MaxMotorTorque", MaxMotorTorque);
        r.Field("MotorTorqueFromRpmCurve", MotorTorqueFromRpmCurve);
        r.Field("MaxRPM", MaxRPM);
        r.Field("MinRPM", MinRPM);
        r.Field("RPMEngineToRPMWheelsFast", RPMEngineToRPMWheelsFast);
        r.Field("RPMEngineToRPMWheelsSlow", RPMEngineToRPMWheelsSlow);
        r.Field("CutOffRPM", CutOffRPM);
        r.Field("TargetCutOffRPM", TargetCutOffRPM);
        r.Field("CutOffTime", CutOffTime);
        r.Field("EnableTurbo", EnableTurbo);
        r.Field("TurboIncreaseSpeed", TurboIncreaseSpeed);
        r.Field("TurboDecreaseSpeed", TurboDecreaseSpeed);
        r.Field("TurboAdditionalTorque", TurboAdditionalTorque);
        r.Field("EnableBoost", EnableBoost);
        r.Field("BoostAmount", BoostAmount);
        r.Field("BoostAdditionalPower", BoostAdditionalPower);
        r.Field("ProbabilityBackfire", ProbabilityBackfire);
        r.Field("RPMToNextGear", RPMToNextGear);
        r.Field("RPMToPrevGearDiff", RPMToPrevGearDiff);
    }
};

} // namespace tg
