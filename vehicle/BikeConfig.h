#pragma once
// Designer values of a motorbike: how far it leans for a turn, how fast it may roll towards that
// lean, how the rider's lean moves the centre of mass, what the rider can do in the air, and when
// the bike counts as crashed. The curve defaults are a light road bike's (see docs/vehicles.md).

#include "engine/core/Reflect.h"
#include "engine/math/Curve.h"

namespace tg {

struct BikeConfig {
    // Target lean, deg (positive: right side raised), against speed × steering fraction, m/s.
    // A steady turn of radius R at speed v wants atan(v² / (g R)); with the steering request
    // falling as 1/v at speed, that lean depends on speed × steering fraction alone.
    AnimationCurve SpeedRollAngle = AnimationCurve::Smooth({{-30, 45}, {-12, 26}, {0, 0}, {12, -26}, {30, -45}});
    // Largest roll rate, rad/s, against the absolute lean error, deg.
    AnimationCurve RollAngualrLimit = AnimationCurve::Smooth({{0, 0}, {5, 1.2f}, {20, 2.0f}, {60, 2.5f}});
    float MaxHeightDiffWheelsForChangeCom = 1;  // m, front-minus-rear wheel height at which a rider lean has faded
    float MaxPitchAngularInAir = 0.02f;         // rad/s added per physics step in the air at full pitch
    float MaxYawAngularInAir = 0.02f;           // rad/s added per physics step, front wheel off the ground, full steer
    float MaxReverseSpeedForCrash = 5;          // m/s: rolling backwards faster than this on the ground is a crash
    float MaxSqrGForceForCrash = 100;           // (m/s)²: a squared change of local velocity in one step above this is a crash
    float TargetReverseSpeed = 3;               // m/s backwards at full brake/reverse input

    void Reflect(Reflector& r) {
        r.Field("SpeedRollAngle", SpeedRollAngle);
        r.Field("RollAngualrLimit", RollAngualrLimit);
        r.Field("MaxHeightDiffWheelsForChangeCom", MaxHeightDiffWheelsForChangeCom);
        r.Field("MaxPitchAngularInAir", MaxPitchAngularInAir);
        r.Field("MaxYawAngularInAir", MaxYawAngularInAir);
        r.Field("MaxReverseSpeedForCrash", MaxReverseSpeedForCrash);
        r.Field("MaxSqrGForceForCrash", MaxSqrGForceForCrash);
        r.Field("TargetReverseSpeed", TargetReverseSpeed);
    }
};

} // namespace tg
