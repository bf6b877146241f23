/*
 * Reduces two marker transforms to a pair of cached poses, then interpolates between them by
 * vehicle size. Init has to run before the pose getters, because they read the caches and never
 * the markers. Position and rotation share SizeBlend, so both sit at the same fraction of the way.
 */
#include "control/CameraPreset.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"

namespace tg {

// Meant to run once per preset: if the maximum marker no longer resolves on a later call, the else
// branch overwrites the cached maximum with the minimum. Each pose is copied out before its marker
// is destroyed.
void CameraPreset::Init() {
    if (Transform* mn = MinCameraLocalPosition.Get()) {
        GetMinLocalPosition = mn->localPosition();
        GetMinLocalRotation = mn->localRotation();
        Destroy(&mn->gameObject());
    }
    if (Transform* mx = MaxCameraLocalPosition.Get()) {
        GetMaxLocalPosition = mx->localPosition();
        GetMaxLocalRotation = mx->localRotation();
        Destroy(&mx->gameObject());
    } else {
        // Relies on the minimum having been read above; with both ends equal, the blend gives the
        // same pose at any size.
        GetMaxLocalPosition = GetMinLocalPosition;
        GetMaxLocalRotation = GetMinLocalRotation;
    }
}

float CameraPreset::SizeBlend(float targetSize) const {
    // Equal size limits would divide by zero; such a preset simply uses its minimum pose.
    const float span = MaxTargetVehicleSize - MinTargetVehicleSize;
    // The negated test also rejects reversed limits and a NaN span, which `span <= 0` would let
    // through.
    if (!(span > 0) || !Mathf::IsFinite(targetSize)) return 0;
    // With limits 5 and 40, size 22.5 gives 17.5 / 35 = 0.5, while size 60 is clamped to 40 and
    // gives 1.
    const float s = Mathf::Clamp(targetSize, MinTargetVehicleSize, MaxTargetVehicleSize);
    return Mathf::Clamp01((s - MinTargetVehicleSize) / span);
}

Vector3 CameraPreset::GetLocalPosition(float targetSize) const {
    return GetMinLocalPosition + (GetMaxLocalPosition - GetMinLocalPosition) * SizeBlend(targetSize);
}

Quaternion CameraPreset::GetLocalRotation(float targetSize) const {
    return Quaternion::Lerp(GetMinLocalRotation, GetMaxLocalRotation, SizeBlend(targetSize));
}

// The cached poses are not registered, since Init derives them from the markers.
void CameraPreset::Reflect(Reflector& r) {
    r.Field("PresetName", PresetName);
    r.Field("MinCameraLocalPosition", MinCameraLocalPosition);
    r.Field("MaxCameraLocalPosition", MaxCameraLocalPosition);
    r.Field("MinTargetVehicleSize", MinTargetVehicleSize);
    r.Field("MaxTargetVehicleSize", MaxTargetVehicleSize);
    r.Field("EnableGForceOffset", EnableGForceOffset);
    r.Field("AccelerationGForceMultiplier", AccelerationGForceMultiplier);
    r.Field("BrakeGForceMultiplier", BrakeGForceMultiplier);
    r.Field("GForceLerp", GForceLerp);
    r.Field("EnableVelocityOffset", EnableVelocityOffset);
    r.Field("SetPositionSpeed", SetPositionSpeed);
    r.Field("RotatedManuallySetPositionSpeed", RotatedManuallySetPositionSpeed);
    r.Field("VelocityMultiplier", VelocityMultiplier);
    r.Field("EnableRotation", EnableRotation);
    r.Field("MinVerticalAngle", MinVerticalAngle);
    r.Field("MaxVerticalAngle", MaxVerticalAngle);
    r.Field("MinDistanceForRotation", MinDistanceForRotation);
    r.Field("SetRotationSpeed", SetRotationSpeed);
    r.Field("AdditionalRotationMultiplier", AdditionalRotationMultiplier);
    r.Field("StandardFOV", StandardFOV);
    r.Field("BoostFOV", BoostFOV);
    r.Field("ChangeFovSpeed", ChangeFovSpeed);
    r.Field("EnableShake", EnableShake);
    r.Field("ShakeCameraRadius", ShakeCameraRadius);
    r.Field("ShakeSpeed", ShakeSpeed);
    r.Field("MinSpeedForStartShake", MinSpeedForStartShake);
    r.Field("MaxSpeedForMaxShake", MaxSpeedForMaxShake);
}

} // namespace tg
