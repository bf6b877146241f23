#pragma once
// One view of the player's camera rig: where the camera sits relative to the car, scaled by the
// car's size, and how the rig follows, turns, shakes and widens its view. A plain designer record;
// the camera rig holds a list of them and the player cycles through it.

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Quaternion.h"

namespace tg {

class Transform;

struct CameraPreset {
    std::string PresetName;  // label, shown nowhere but the inspector

    // Marker objects under the rig's vertical pivot whose local pose is the camera pose for the
    // smallest and the largest vehicles. Init() caches the poses and removes the markers.
    Ref<Transform> MinCameraLocalPosition;
    Ref<Transform> MaxCameraLocalPosition;  // optional: without it one pose serves every size
    float MinTargetVehicleSize = 5;         // m, vehicle size of the minimum pose
    float MaxTargetVehicleSize = 40;        // m, vehicle size of the maximum pose (must be > min)

    bool EnableGForceOffset = false;
    float AccelerationGForceMultiplier = 20;  // m of drop-back per (m/s per step) of speed gain
    float BrakeGForceMultiplier = 10;         // m of push-forward per (m/s per step) of speed loss
    float GForceLerp = 0.01f;                 // filter factor of the speed change, per physics step

    bool EnableVelocityOffset = true;         // lead the target by the velocity, exponential follow
    float SetPositionSpeed = 10;              // 1/s, follow rate in automatic mode
    float RotatedManuallySetPositionSpeed = 50;  // 1/s, follow rate while dragged by the player
    float VelocityMultiplier = 0;             // s of velocity added to the target point

    bool EnableRotation = false;              // turn with the car; off keeps a fixed world heading
    float MinVerticalAngle = -15;             // deg, pitch limits (positive looks down)
    float MaxVerticalAngle = 40;
    float MinDistanceForRotation = 0.1f;      // m per frame of target movement to update heading
    float SetRotationSpeed = 5;               // 1/s, blend rate of the pivots
    float AdditionalRotationMultiplier = 0.5f;  // share of the slide angle added to the heading

    float StandardFOV = 60;                   // deg
    float BoostFOV = 75;                      // deg at full throttle in boost
    float ChangeFovSpeed = 5;                 // 1/s

    bool EnableShake = true;
    Vector2 ShakeCameraRadius = {0.08f, 0.08f};  // m, shake amplitude in x and y
    float ShakeSpeed = 1;                     // m/s at full shake
    float MinSpeedForStartShake = 15;         // m/s
    float MaxSpeedForMaxShake = 60;           // m/s

    // Cached by Init() from the markers (camera pose in the vertical pivot's space).
    Vector3 GetMinLocalPosition;
    Quaternion GetMinLocalRotation;
    Vector3 GetMaxLocalPosition;
    Quaternion GetMaxLocalRotation;

    // Caches the marker poses and destroys the marker objects.
    void Init();
    // Camera pose for a vehicle of `targetSize` metres (blended between the two marker poses).
    Vector3 GetLocalPosition(float targetSize) const;
    Quaternion GetLocalRotation(float targetSize) const;
    // 0 … 1: where `targetSize` lies between the minimum and maximum vehicle sizes.
    float SizeBlend(float targetSize) const;

    void Reflect(Reflector& r);
};

} // namespace tg
