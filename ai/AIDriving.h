#pragma once
// The small pieces of arithmetic every computer driver uses to turn a point ahead into steering
// and a target speed into pedals. Angles in degrees, speeds in m/s.

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace tg::AIDriving {

// Signed angle (deg, about up, positive to the right) from the car's nose to a world point, with
// the point flattened into the car's horizontal plane. 0 for a point at the car's centre.
inline float FlatAngleTo(const Transform& car, Vector3 worldPoint) {
    Vector3 local = car.InverseTransformPoint(worldPoint);
    local.y = 0;
    if (local.SqrMagnitude() < 1e-10f) return 0.0f;
    return Vector3::SignedAngle(Vector3::Forward(), local, Vector3::Up());
}

// How much of the speed range a turn leaves: 1 straight ahead, 0 at a heading error of
// lookAngle, and back up to 1 at twice that and beyond (a point that far round is read as
// behind a hairpin the car is already turning through). A look angle of 0 never slows.
inline float TurnFactor(float absAngleDeg, float lookAngleDeg) {
    if (!(lookAngleDeg > 0.0f)) return 1.0f;
    return Mathf::Clamp01(Mathf::Abs(1.0f - absAngleDeg / lookAngleDeg));
}

// Pedal demand (−1 … 1, negative brakes) for a target speed: the relative speed error. At a
// standstill any positive target is full accelerator and a zero target is no pedal at all.
inline float PedalDemand(float targetSpeed, float speed) {
    if (!(speed > 1e-4f)) return targetSpeed > 0.0f ? 1.0f : 0.0f;
    const float f = targetSpeed / speed - 1.0f;
    return Mathf::IsFinite(f) ? Mathf::Clamp(f, -1.0f, 1.0f) : 0.0f;
}

// Unclamped relative speed error (the drift driver needs its size beyond −1).
inline float SpeedError(float targetSpeed, float speed) {
    if (!(speed > 1e-4f)) return targetSpeed > 0.0f ? 1.0f : 0.0f;
    const float f = targetSpeed / speed - 1.0f;
    return Mathf::IsFinite(f) ? f : 0.0f;
}

// Steering value (−1 … 1) for a heading error, with the car's largest steer angle and the gain.
inline float SteerValue(float angleDeg, float maxSteerAngleDeg, float gain) {
    if (!(maxSteerAngleDeg > 0.0f)) return 0.0f;
    const float s = angleDeg / maxSteerAngleDeg * gain;
    return Mathf::IsFinite(s) ? Mathf::Clamp(s, -1.0f, 1.0f) : 0.0f;
}

} // namespace tg::AIDriving
