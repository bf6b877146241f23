#pragma once
// The player's following camera. A rig of nested transforms rides on the player's car:
//
//   rig root (this component)       world position chases the car's centre
//     HorizontalRotation            world yaw: direction of travel or the dragged angle
//       VerticalRotation            local pitch: slope of the travel or the dragged pitch
//         CameraViewTransform       local pose from the active preset, scaled by the car's size
//           CameraShakeTransform    local jitter at speed
//             MainCamera            field of view widens under boost
//
// On top it pulls the camera in front of obstacles, pushes it back and forth with the car's
// acceleration (g-force offset) and plays a speed-dependent wind sound. The player cycles the
// presets with the "ChangeView" button or the on-screen view button; the choice is saved under
// "CameraIndex0".

#include <cstdint>
#include <vector>

#include "control/CameraPreset.h"
#include "engine/core/Event.h"
#include "engine/core/Coroutine.h"
#include "engine/physics/Physics.h"
#include "game/rig/InitializePlayer.h"

namespace tg {

class Camera;
class AudioSource;
class UserInput;
class CarController;

class CameraController : public InitializePlayer {
    TG_COMPONENT(CameraController)
public:
    // ---- designer data ------------------------------------------------------------------
    std::vector<CameraPreset> CameraPresets;  // at least one
    Ref<Transform> HorizontalRotation;
    Ref<Transform> VerticalRotation;
    Ref<Transform> CameraViewTransform;
    Ref<Transform> CameraShakeTransform;
    Ref<Camera> MainCamera;
    float ChangeCameraSpeed = 5;        // 1/s, glide rate between presets
    float DistanceAfterMouseMove = 5;   // m the car travels after a drag before auto heading returns
    int ObstacleMask = 0;               // layer mask of what blocks the camera
    float DistanceToObstacle = 0.1f;    // m between an obstacle hit and the camera
    Ref<AudioSource> SpeedWindSource;   // optional looping wind
    float WindSoundStartSpeed = 20;     // m/s where the wind becomes audible
    float WindSoundMaxSpeed = 100;      // m/s of full wind volume
    float WindSoundStartPitch = 0.6f;
    float WindSoundMaxPitch = 1.5f;

    // ---- live state ----------------------------------------------------------------------
    int ActivePresetIndex = -1;
    float SqrMinDistance = 0;           // m², active preset's MinDistanceForRotation squared
    int CurrentFrame = 0;               // frame of the cached target point
    Vector3 _TargetPoint;               // world
    Vector3 PrevTargetPoint;            // world, target point of the previous frame
    float CurrentDistanceAfterMouseMove = 0;  // m left of manual view; > 0 means dragged view
    float SetCameraSpeed = 0;           // 1/s, eased follow rate
    Quaternion TargetHorizontalRotation;       // world heading the yaw pivot turns to
    float CurrentManualRotationAngle = 0;      // deg of world yaw, manual view
    float TargetManualRotationAngle = 0;
    float TargetVerticalRotation = 0;          // deg, positive tilts the view down
    Ref<UserInput> UserControl;
    bool ManualRotation = false;
    float CarSpeedDelta = 0;            // m/s per physics step, filtered
    float PrevCarSpeed = 0;             // m/s
    int PlayerIndex = 0;
    Vector3 LocalCameraPos;             // preset position of CameraViewTransform (vertical pivot space)
    Vector3 TargetShakeCameraPos;       // shake target, shake transform's parent space
    float RayDistance = 0;              // m, obstacle ray length
    RaycastHit RayHit;

    // ---- operations ------------------------------------------------------------------------
    bool Initialize(VehicleController* vehicle) override;
    Vector3 TargetPoint();
    const CameraPreset* ActivePreset() const;
    void SetNextCamera();
    void SoftMoveCamera();
    void UpdateActiveCamera(bool fastCameraRotation);
    void OnResetCar();
    void OnStartRotateCamera(Vector2 position);
    void OnEndRotateCamera(Vector2 position);
    bool SoftMoveRunning() const { return m_SoftMoveHandle != 0; }
    // Size the presets frame: the car plus a hitched trailer, 0 for a vehicle that is not a car.
    float TargetSize() const;
    // Screen box (px from the bottom left) of the bound vehicle's bounds as the camera sees them;
    // false without a vehicle or camera, or when the vehicle is wholly behind the camera.
    bool VehicleScreenBox(Vector2& min, Vector2& max) const;
    // The "camera" section of the run's summary line: preset, field of view, vehicle on screen.
    std::string ReportJson() const;
    // Key under which the chosen preset is saved ("CameraIndex0").
    std::string CameraIndexKey() const;

    // ---- rules of the view, apart from the rig so they can be checked on their own ---------
    // The heading turned further into a slide: only on the ground and for slide angles (deg,
    // positive when sliding to the right of the nose) between 1 and 120.
    static Quaternion SlideHeading(Quaternion heading, bool grounded, float velocityAngle, float multiplier);
    // Field of view (deg) the camera eases to: wider with the throttle while boosting.
    static float FovGoal(const CameraPreset& preset, bool inBoost, float acceleration);
    // Share of the shake radius at this speed (m/s); below the start speed the shake glides back
    // to the centre at the full shake speed, so the share is 1 there too (`toCentre` is set).
    static float ShakeShare(const CameraPreset& preset, float speed, bool& toCentre);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    Coroutine DoStart();
    Coroutine DoSoftMoveCamera();
    bool CheckObstacles();
    void ApplyGForce();
    void UpdateEffects();
    float CarSpeed() const;  // m/s of the bound vehicle, 0 without one

    uint64_t m_SoftMoveHandle = 0;
    bool m_SoftMoveFinished = false;
    // What DoStart subscribed, so OnDestroy removes exactly that.
    Subscription m_OnChangeView, m_OnResetCar, m_OnConnectTrailer;
    bool m_ViewButtonWired = false;
};

} // namespace tg
