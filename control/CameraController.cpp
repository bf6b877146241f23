/*
 * Drives a nested camera rig that follows a vehicle. Awake snaps to the first preset, and DoStart
 * then waits for a vehicle and, for a car, its control source before it wires events and loads the
 * saved preset. FixedUpdate filters the speed change, while LateUpdate turns the pivots, moves the
 * root, eases the field of view and then handles obstacles, g-force and shake. LocalCameraPos and
 * RayDistance link the preset code to the obstacle check: whoever changes the view's pose must
 * update both. While a glide between presets runs, m_SoftMoveHandle keeps LateUpdate from placing
 * the view as well.
 */
#include "control/CameraController.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "control/MobileUI.h"
#include "control/UserInput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/math/Curve.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/common/Extensions.h"
#include "vehicle/CarController.h"
#include "vehicle/TrailerController.h"

namespace tg {

TG_REGISTER_COMPONENT(CameraController);

namespace {
// Compared with a squared length, so it stands for a distance of 1e-5.
constexpr float kPoseEpsilonSqr = 1e-10f;       // the engine's vector tolerance
// The dot of two unit quaternions is the cosine of half the angle between them, so this limit is
// about 0.16 degrees.
constexpr float kRotationDotEpsilon = 0.999999f;  // the engine's rotation tolerance

// Heading of the vehicle's nose on the horizontal plane (identity without a vehicle).
Quaternion FlatHeading(const VehicleController* v) {
    if (!v) return Quaternion::Identity();
    // The height is dropped before the look rotation is built, so a car on a slope yields pure yaw
    // and the rig does not tilt with it.
    return Quaternion::LookRotation(ZeroHeight(v->transform().forward()), Vector3::Up());
}
}  // namespace

// ---- binding ---------------------------------------------------------------------------------

bool CameraController::Initialize(VehicleController* vehicle) {
    // Dropped before the rebind, so a hitch event of the previously bound car can no longer start
    // a glide here.
    m_OnConnectTrailer.Reset();
    InitializePlayer::Initialize(vehicle);
    if (IsInitialized())
        if (CarController* car = Car()) m_OnConnectTrailer = car->OnConnectTrailer.Subscribe([this] { SoftMoveCamera(); });
    return IsInitialized();
}

float CameraController::CarSpeed() const {
    const VehicleController* v = Vehicle();
    return v ? v->CurrentSpeed() : 0.0f;
}

float CameraController::TargetSize() const {
    const CarController* car = Car();
    if (!car) return 0;
    const TrailerController* trailer = car->ConnectedTrailer.Get();
    // A hitched trailer adds its full size. The value changes on hitching, which is why Initialize
    // subscribes a glide to OnConnectTrailer.
    return car->Size() + (trailer ? trailer->Size() : 0.0f);
}

std::string CameraController::CameraIndexKey() const { return "CameraIndex" + std::to_string(PlayerIndex); }

// The point is computed once per frame and cached, so all callers in a frame chase the same spot.
// The first call fixes it: a preset switched later in that frame affects the point from the next
// frame on.
Vector3 CameraController::TargetPoint() {
    VehicleController* v = Vehicle();
    // Without a vehicle or its body the rig's own position is returned, so a caller that moves to
    // the target stays where it is.
    if (!v || !v->RB()) return transform().position();
    if (CurrentFrame == Time::frameCount()) return _TargetPoint;
    CurrentFrame = Time::frameCount();
    _TargetPoint = v->transform().TransformPoint(v->Bounds().center);
    const CameraPreset* preset = ActivePreset();
    // Shifts the target along the velocity: at 20 m/s with a multiplier of 0.1 it lies 2 m ahead
    // of the bounds centre.
    if (preset && preset->EnableVelocityOffset) _TargetPoint += v->RB()->velocity() * preset->VelocityMultiplier;
    return _TargetPoint;
}

// Returns null for the initial index of -1 and for an empty list, and callers must check for it.
// The pointer leads into the CameraPresets vector, so it must not be kept across a change of that
// list.
const CameraPreset* CameraController::ActivePreset() const {
    if (ActivePresetIndex < 0 || ActivePresetIndex >= static_cast<int>(CameraPresets.size())) return nullptr;
    return &CameraPresets[static_cast<size_t>(ActivePresetIndex)];
}

// ---- presets ---------------------------------------------------------------------------------

void CameraController::SetNextCamera() {
    if (CameraPresets.empty()) return;
    // The upper bound passed is the last valid index, not the count: 2 for three presets.
    ActivePresetIndex = Repeat(ActivePresetIndex + 1, 0, static_cast<int>(CameraPresets.size()) - 1);
    // Stored at once under the key that DoStart reads, so the choice does not depend on the glide
    // finishing.
    Prefs::SetInt(CameraIndexKey(), ActivePresetIndex);
    SoftMoveCamera();
}

void CameraController::SoftMoveCamera() {
    // With false only the rotation distance is refreshed; the pose is left alone so the glide can
    // start from where the view is now.
    UpdateActiveCamera(false);
    // Two glides would write the same transform with different targets, so the running one is
    // stopped first.
    if (m_SoftMoveHandle != 0) StopCoroutine(m_SoftMoveHandle);
    m_SoftMoveHandle = 0;
    // The glide may finish inside StartCoroutine (already at the target pose) and clear the handle
    // itself; only keep the new handle while it is still running.
    m_SoftMoveFinished = false;
    const uint64_t h = StartCoroutine(DoSoftMoveCamera());
    if (!m_SoftMoveFinished) m_SoftMoveHandle = h;
}

// Applies the active preset. The flag selects between refreshing the distance limit alone and also
// snapping the pivots and view to their final pose without easing.
void CameraController::UpdateActiveCamera(bool fastCameraRotation) {
    const CameraPreset* preset = ActivePreset();
    if (!preset) return;
    // Kept squared because LateUpdate compares it with a squared length, which saves a root: a
    // distance of 0.5 is stored as 0.25.
    SqrMinDistance = preset->MinDistanceForRotation * preset->MinDistanceForRotation;
    if (!fastCameraRotation) return;

    // For a preset without rotation the pivots are not snapped here; LateUpdate eases them to zero
    // yaw and pitch.
    if (preset->EnableRotation) {
        const Quaternion heading = FlatHeading(Vehicle());
        TargetHorizontalRotation = heading;
        if (Transform* h = HorizontalRotation.Get()) h->SetRotation(heading);
        TargetVerticalRotation = 0;
        if (Transform* vr = VerticalRotation.Get()) vr->SetLocalRotation(Quaternion::Identity());
    }
    const float size = TargetSize();
    if (Transform* view = CameraViewTransform.Get()) {
        view->SetLocalPosition(preset->GetLocalPosition(size));
        view->SetLocalRotation(preset->GetLocalRotation(size));
        // CheckObstacles puts the view back to this position whenever the way is clear, so it has
        // to match the preset pose just set.
        LocalCameraPos = view->localPosition();
        RayDistance = LocalCameraPos.Magnitude();
    }
}

// Eases the view to the active preset's pose, one step per frame. The target is worked out once at
// the start, so a new preset or trailer needs a fresh glide, which SoftMoveCamera provides. Each
// exit must clear the handle and set the finished flag, or LateUpdate would go on leaving
// obstacles and g-force to a glide that has ended.
Coroutine CameraController::DoSoftMoveCamera() {
    Transform* view = CameraViewTransform.Get();
    const CameraPreset* preset = ActivePreset();
    if (!view || !preset) { m_SoftMoveHandle = 0; m_SoftMoveFinished = true; co_return; }
    const float size = TargetSize();
    const Vector3 targetPos = preset->GetLocalPosition(size);
    const Quaternion targetRot = preset->GetLocalRotation(size);
    // The glide keeps its own position and rotation. Reading them back each frame would mix in the
    // obstacle and g-force shifts applied to the view below.
    Vector3 pos = view->localPosition();
    Quaternion rot = view->localRotation();

    // Runs until both position and rotation have arrived. The absolute value is needed because a
    // quaternion and its negative describe the same rotation.
    while ((targetPos - pos).SqrMagnitude() >= kPoseEpsilonSqr ||
           std::fabs(Quaternion::Dot(rot, targetRot)) <= kRotationDotEpsilon) {
        // The transform may have gone while the coroutine was waiting, so it is tested again
        // before it is used.
        if (!CameraViewTransform) break;
        // Each frame closes a share of the remaining gap: at rate 5 and a 0.02 s frame that is 10
        // percent. The clamp stops a long frame from overshooting; from 0.2 s on the glide lands
        // in one step.
        const float t = Mathf::Clamp01(Time::deltaTime() * ChangeCameraSpeed);
        pos = pos + (targetPos - pos) * t;
        rot = Quaternion::Lerp(rot, targetRot, t);
        view->SetLocalPosition(pos);
        view->SetLocalRotation(rot);
        // Moves the rest position along with the glide, since CheckObstacles would otherwise throw
        // the view back to the old preset's pose.
        LocalCameraPos = pos;
        RayDistance = pos.Magnitude() + DistanceToObstacle;
        if (!CheckObstacles()) ApplyGForce();
        co_await WaitForEndOfFrame();
    }
    if (Transform* v = CameraViewTransform.Get()) RayDistance = v->localPosition().Magnitude();
    // A zero handle hands obstacles and g-force back to LateUpdate. The flag covers a glide that
    // ends before SoftMoveCamera has received its handle.
    m_SoftMoveHandle = 0;
    m_SoftMoveFinished = true;
}

void CameraController::OnResetCar() {
    // Jumps straight to the target; easing would drag the camera across the whole distance the car
    // was moved.
    transform().SetPosition(TargetPoint());
    const CameraPreset* preset = ActivePreset();
    if (preset && preset->EnableRotation) UpdateActiveCamera(true);
}

// With a UserInput bound and a rotating preset, LateUpdate overwrites this flag every frame from
// the input's own state.
void CameraController::OnStartRotateCamera(Vector2) { ManualRotation = true; }
void CameraController::OnEndRotateCamera(Vector2) { ManualRotation = false; }

// ---- lifecycle -------------------------------------------------------------------------------

void CameraController::Awake() {
    // Every preset is initialised before UpdateActiveCamera asks one for a pose.
    for (CameraPreset& p : CameraPresets) p.Init();
    ActivePresetIndex = 0;
    UpdateActiveCamera(true);
}

void CameraController::Start() { StartCoroutine(DoStart()); }

Coroutine CameraController::DoStart() {
    // Binds the preset vehicle if nothing has been bound yet; otherwise the loop below waits until
    // another caller runs Initialize.
    if (TargetVehicle && !IsInitialized()) Initialize(TargetVehicle);
    while (!Vehicle()) co_await NextFrame();

    VehicleController* v = Vehicle();
    // Seeds the previous point with the current one, so the first smoothed follow step sees no
    // false jump of the target.
    PrevTargetPoint = TargetPoint();
    transform().SetPosition(PrevTargetPoint);
    TargetHorizontalRotation = FlatHeading(v);
    if (Transform* h = HorizontalRotation.Get()) h->SetRotation(TargetHorizontalRotation);
    if (Transform* vr = VerticalRotation.Get()) vr->SetLocalRotation(Quaternion::Identity());
    // The root carries position only; yaw and pitch belong to the two pivots below it.
    transform().SetRotation(Quaternion::Identity());
    m_OnResetCar = v->ResetVehicleAction.Subscribe([this] { OnResetCar(); });

    // A trailer or other non-car has no control source to wait for: its view is fixed by the
    // presets alone.
    while (Car() && !Car()->CarControl()) co_await NextFrame();
    // The vehicle can vanish during the wait above, which also ends that loop, so it is checked
    // again.
    if (!Vehicle()) co_return;

    // The cast gives null for a control source that is not a UserInput. The camera then follows
    // without drag or the change-view action.
    if (CarController* car = Car()) UserControl = dynamic_cast<UserInput*>(car->CarControl());
    if (UserInput* input = UserControl.Get()) {
        m_OnChangeView = input->OnChangeViewAction.Subscribe([this] { SetNextCamera(); });
    }
    if (MobileUI* ui = MobileUI::Instance()) {
        if (Button* b = ui->ChangeViewButton.Get()) {
            // Registered with this object as the owner, which is how OnDestroy finds and removes
            // it.
            b->AddListener(this, [this] { SetNextCamera(); });
            m_ViewButtonWired = true;
        }
    }

    // A saved index beyond the current preset list (the list was shortened) falls back to the
    // first preset.
    int saved = Prefs::GetInt(CameraIndexKey(), 0);
    if (saved < 0 || saved >= static_cast<int>(CameraPresets.size())) saved = 0;
    ActivePresetIndex = saved;
    // Snaps rather than glides, so the saved view is in place from the start.
    UpdateActiveCamera(true);

    // The report callback can be called after this component is gone, so it captures a Ref it can
    // test instead of the bare pointer.
    Ref<CameraController> self(this);
    RunReport::AddSection("camera", [self] { return self ? self->ReportJson() : std::string("null"); });
}

namespace {
std::string Num(float v) {
    // JSON has no notation for NaN or infinity, so these are written as null.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
}
}  // namespace

// Projects the eight corners of the local bounds and grows a box around those in front of the
// camera. If it returns false, min and max are left as the caller passed them.
bool CameraController::VehicleScreenBox(Vector2& min, Vector2& max) const {
    const VehicleController* v = Vehicle();
    const Camera* cam = MainCamera.Get();
    if (!v || !cam) return false;
    const tg::Bounds b = v->Bounds();
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sign per axis: i = 5 is binary 101, giving +x, -y, +z.
        const Vector3 local = b.center + Vector3((i & 1) ? b.extents.x : -b.extents.x,
                                                 (i & 2) ? b.extents.y : -b.extents.y,
                                                 (i & 4) ? b.extents.z : -b.extents.z);
        const Vector3 s = cam->WorldToScreenPoint(v->transform().TransformPoint(local));
        if (s.z <= 0) continue;  // behind the camera
        const Vector2 p(s.x, s.y);
        // The first visible corner seeds both ends, so whatever the caller passed in does not
        // widen the box.
        if (!any) min = max = p;
        min = Vector2(Mathf::Min(min.x, p.x), Mathf::Min(min.y, p.y));
        max = Vector2(Mathf::Max(max.x, p.x), Mathf::Max(max.y, p.y));
        any = true;
    }
    return any;
}

std::string CameraController::ReportJson() const {
    const CameraPreset* preset = ActivePreset();
    std::string out = "{\"preset\": " + JsonQuote(preset ? preset->PresetName : std::string());
    out += ", \"presetIndex\": " + std::to_string(ActivePresetIndex);
    // Without a camera the key is left out altogether, and the screen box is treated the same way.
    if (const Camera* cam = MainCamera.Get()) out += ", \"fieldOfView\": " + Num(cam->fieldOfView);
    Vector2 mn, mx;
    if (VehicleScreenBox(mn, mx))
        out += ", \"vehicleScreenBox\": [" + Num(mn.x) + ", " + Num(mn.y) + ", " + Num(mx.x) + ", " + Num(mx.y) + "]";
    out += "}";
    return out;
}

void CameraController::OnDestroy() {
    // The subscribed callbacks capture this object, so each must be released before it goes. The
    // UI and its button are looked up again because either may already be gone.
    m_OnChangeView.Reset();
    if (m_ViewButtonWired)
        if (MobileUI* ui = MobileUI::Instance())
            if (Button* b = ui->ChangeViewButton.Get()) b->RemoveListener(this);
    m_OnConnectTrailer.Reset();
    m_OnResetCar.Reset();
}

// ---- rules ---------------------------------------------------------------------------------

Quaternion CameraController::SlideHeading(Quaternion heading, bool grounded, float velocityAngle, float multiplier) {
    // Both limits are exclusive. A slide angle of 30 with a multiplier of 0.5 turns the heading by
    // -15 degrees and -30 turns it by +15, while 0.5 or 150 leave it unchanged.
    const float a = Mathf::Abs(velocityAngle);
    if (!grounded || !(a > 1 && a < 120)) return heading;
    // Turning against the slide angle points the view further into the slide.
    return heading * Quaternion::AngleAxis(-velocityAngle * multiplier, Vector3::Up());
}

float CameraController::FovGoal(const CameraPreset& preset, bool inBoost, float acceleration) {
    // Acceleration blends between the two fields of view: with 60 and 80, a value of 0.5 gives 70.
    // It is not clamped here, so a value outside 0 to 1 goes past the limits.
    const float a = inBoost ? acceleration : 0.0f;
    return preset.StandardFOV + (preset.BoostFOV - preset.StandardFOV) * a;
}

float CameraController::ShakeShare(const CameraPreset& preset, float speed, bool& toCentre) {
    toCentre = speed < preset.MinSpeedForStartShake;
    if (toCentre) return 1;
    const float span = preset.MaxSpeedForMaxShake - preset.MinSpeedForStartShake;
    // Equal speed limits: full shake from the start speed on.
    if (!(span > 0)) return 1;
    // With limits of 20 and 60, a speed of 40 gives 0.5 and 80 gives 1. At exactly 20 the share is
    // 0 and toCentre stays false.
    return Mathf::Clamp01((speed - preset.MinSpeedForStartShake) / span);
}

// ---- per step and per frame ------------------------------------------------------------------

void CameraController::FixedUpdate() {
    const CameraPreset* preset = ActivePreset();
    if (!preset) return;
    // Filtered speed change per step: the g-force offset follows it, not the raw jitter.
    const float v = CarSpeed();
    // Moves the stored value part of the way to the newest change: from 0, a gain of 0.5 with
    // GForceLerp 0.1 gives 0.05. At constant speed it decays back to 0.
    CarSpeedDelta += (v - PrevCarSpeed - CarSpeedDelta) * Mathf::Clamp01(preset->GForceLerp);
    PrevCarSpeed = v;
}

// The order of the steps matters: the heading is taken from the gap between the rig and its target
// before the rig closes it, and the obstacle ray is cast only after pivots and root have moved.
void CameraController::LateUpdate() {
    const CameraPreset* preset = ActivePreset();
    if (!preset) return;
    const float dt = Time::deltaTime();
    VehicleController* vehicle = Vehicle();
    Transform* horizontal = HorizontalRotation.Get();
    Transform* vertical = VerticalRotation.Get();

    // 1. Heading and pitch targets.
    if (preset->EnableRotation) {
        Vector2 drag;
        if (UserInput* input = UserControl.Get()) {
            drag = input->ViewDelta();
            ManualRotation = input->ManualCameraRotation();
        }
        if (ManualRotation) {
            // A drag that begins from automatic view starts at level pitch; one that begins while
            // the dragged view still holds continues from its pitch.
            if (CurrentDistanceAfterMouseMove <= 0) TargetVerticalRotation = 0;
            // The pointer movement in pixels is used directly as degrees.
            TargetManualRotationAngle += drag.x;
            TargetVerticalRotation = Mathf::Clamp(TargetVerticalRotation - drag.y, preset->MinVerticalAngle,
                                                  preset->MaxVerticalAngle);
            // Refilled on every frame of the drag, so the countdown starts only on release.
            CurrentDistanceAfterMouseMove = DistanceAfterMouseMove;
        } else if (CurrentDistanceAfterMouseMove > 0) {
            // The dragged view holds until the car has covered the distance; a standing car keeps it.
            CurrentDistanceAfterMouseMove -= CarSpeed() * dt;
        } else {
            const Vector3 p = transform().position();
            const Vector3 target = TargetPoint();
            const Vector3 flat = ZeroHeight(target - p);
            // While the gap is too short to give a reliable direction, the earlier heading and
            // pitch targets stay in force.
            if (flat.SqrMagnitude() >= SqrMinDistance) {
                // Pitch from the direction of travel: the world right axis as up hint keeps the
                // look rotation's x angle equal to the slope angle.
                float pitch = Quaternion::LookRotation(target - p, Vector3::Right()).EulerAngles().x;
                // Brings the angle into the signed range before clamping: 350 becomes -10. Left at
                // 350, a slight slope would be clamped to the maximum angle.
                if (pitch >= 180) pitch -= 360;
                else if (pitch <= -180) pitch += 360;
                TargetVerticalRotation = Mathf::Clamp(pitch, preset->MinVerticalAngle, preset->MaxVerticalAngle);
                TargetHorizontalRotation = Quaternion::LookRotation(flat, Vector3::Up());
                if (vehicle)
                    TargetHorizontalRotation = SlideHeading(TargetHorizontalRotation, vehicle->VehicleIsGrounded(),
                                                            vehicle->VelocityAngle(), preset->AdditionalRotationMultiplier);
            }
            // A later drag starts from the present heading.
            const float yaw = horizontal ? horizontal->eulerAngles().y : 0.0f;
            CurrentManualRotationAngle = TargetManualRotationAngle = yaw;
        }
    } else {
        TargetHorizontalRotation = Quaternion::Identity();
        TargetVerticalRotation = 0;
    }

    // 2–3. Pivots.
    const float r = Mathf::Clamp01(dt * preset->SetRotationSpeed);
    if (horizontal) {
        if (CurrentDistanceAfterMouseMove > 0) {
            // Eased as a plain number, so a drag from 10 to 370 degrees sweeps a full turn; as
            // rotations the two would be equal and nothing would move.
            CurrentManualRotationAngle = Mathf::Lerp(CurrentManualRotationAngle, TargetManualRotationAngle, r);
            horizontal->SetRotation(Quaternion::AngleAxis(CurrentManualRotationAngle, Vector3::Up()));
        } else {
            horizontal->SetRotation(Quaternion::Lerp(horizontal->rotation(), TargetHorizontalRotation, r));
        }
    }
    if (vertical)
        vertical->SetLocalRotation(Quaternion::Lerp(vertical->localRotation(),
                                                    Quaternion::AngleAxis(TargetVerticalRotation, Vector3::Right()), r));

    // 4. Follow speed.
    const float goalSpeed = CurrentDistanceAfterMouseMove > 0 ? preset->RotatedManuallySetPositionSpeed
                                                               : preset->SetPositionSpeed;
    // The follow rate itself is eased, so the rig does not lurch when manual view begins or ends.
    SetCameraSpeed = Mathf::Lerp(SetCameraSpeed, goalSpeed, dt * 5);

    // 5–6. Follow the target point.
    const Vector3 target = TargetPoint();
    // With no time elapsed the rig keeps its position.
    if (dt > 0) {
        if (!preset->EnableVelocityOffset)
            transform().SetPosition(target);
        else if (SetCameraSpeed > 0)  // a follow rate of 0 would divide by zero: the rig then waits
            transform().SetPosition(SuperSmoothLerp(transform().position(), PrevTargetPoint, target, dt, SetCameraSpeed));
    }
    // Updated only after the follow step, which needs both the old and the new target point.
    PrevTargetPoint = target;

    // 7. Field of view.
    if (Camera* cam = MainCamera.Get()) {
        const CarController* car = Car();
        // A vehicle that is not a car has no boost, so its goal is the standard field of view.
        const float goal = FovGoal(*preset, car && car->InBoost, car ? car->CurrentAcceleration : 0.0f);
        cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, goal, preset->ChangeFovSpeed * dt);
    }

    // 8. Obstacles and g-force (the glide does both itself while it runs).
    if (m_SoftMoveHandle == 0)
        if (!CheckObstacles()) ApplyGForce();

    // 9. Wind and shake.
    UpdateEffects();
}

// Casts from the rig root towards the view and pulls the view in front of a hit. Otherwise it
// restores the rest position, which also clears the previous frame's g-force shift. Returns true
// when the view was pulled in, and callers then skip ApplyGForce.
bool CameraController::CheckObstacles() {
    Transform* view = CameraViewTransform.Get();
    if (!view) return false;
    const Vector3 origin = transform().position();
    const Vector3 dir = (view->position() - origin).Normalized();
    // The ray uses the stored length, not the view's present distance. A view already pulled in
    // thus still tests the full way out and does not jump back and forth behind a wall.
    if (RayDistance > 0 && dir.SqrMagnitude() > 0 &&
        Physics::Raycast(origin, dir, RayHit, RayDistance, ObstacleMask)) {
        // Steps back from the hit towards the root: a hit at 3 m with a gap of 0.1 puts the view
        // at 2.9 m.
        view->SetPosition(RayHit.point + (origin - RayHit.point).Normalized() * DistanceToObstacle);
        return true;
    }
    view->SetLocalPosition(LocalCameraPos);
    return false;
}

void CameraController::ApplyGForce() {
    const CameraPreset* preset = ActivePreset();
    Transform* view = CameraViewTransform.Get();
    if (!preset || !view || !preset->EnableGForceOffset) return;
    Vector3 p = view->localPosition();
    // Subtracts from the current position, so CheckObstacles must have reset it first or the shift
    // would add up every frame. A filtered gain of 0.2 with a multiplier of 2 lowers z by 0.4;
    // braking raises it.
    p.z -= CarSpeedDelta * (CarSpeedDelta > 0 ? preset->AccelerationGForceMultiplier : preset->BrakeGForceMultiplier);
    view->SetLocalPosition(p);
}

void CameraController::UpdateEffects() {
    const CameraPreset* preset = ActivePreset();
    const float speed = CarSpeed();
    const float dt = Time::deltaTime();

    if (AudioSource* wind = SpeedWindSource.Get()) {
        const float w = Mathf::InverseLerp(WindSoundStartSpeed, WindSoundMaxSpeed, speed);
        // Started only when idle, as this runs every frame.
        if (w > 0 && !wind->isPlaying()) wind->Play();
        wind->volume = w;
        // With the default settings, 60 m/s gives a share of 0.5 and so a pitch of 1.05.
        wind->pitch = WindSoundStartPitch + (WindSoundMaxPitch - WindSoundStartPitch) * w;
    }

    Transform* shake = CameraShakeTransform.Get();
    if (!shake || !preset) return;
    if (!preset->EnableShake) {
        // Recentres at once, so an offset left by a preset with shake does not remain.
        shake->SetLocalPosition(Vector3::Zero());
        return;
    }
    bool toCentre = false;
    const float k = ShakeShare(*preset, speed, toCentre);
    if (toCentre) {
        TargetShakeCameraPos = Vector3::Zero();
    } else if (shake->localPosition() == TargetShakeCameraPos) {
        // A new random point is drawn only once the last one is reached. The share scales the
        // radius here and the speed below, so both grow together as the car gets faster.
        TargetShakeCameraPos = Vector3(k * Random::Range(-preset->ShakeCameraRadius.x, preset->ShakeCameraRadius.x),
                                       k * Random::Range(-preset->ShakeCameraRadius.y, preset->ShakeCameraRadius.y), 0);
    }
    shake->SetLocalPosition(Vector3::MoveTowards(shake->localPosition(), TargetShakeCameraPos,
                                                 k * preset->ShakeSpeed * dt));
}

void CameraController::Reflect(Reflector& r) {
    // The base class registers its fields first; below come the designer settings and two
    // operations, while the live state is left out.
    InitializePlayer::Reflect(r);
    r.Field("CameraPresets", CameraPresets);
    r.Field("HorizontalRotation", HorizontalRotation);
    r.Field("VerticalRotation", VerticalRotation);
    r.Field("CameraViewTransform", CameraViewTransform);
    r.Field("CameraShakeTransform", CameraShakeTransform);
    r.Field("MainCamera", MainCamera);
    r.Field("ChangeCameraSpeed", ChangeCameraSpeed);
    r.Field("DistanceAfterMouseMove", DistanceAfterMouseMove);
    r.Field("ObstacleMask", ObstacleMask);
    r.Field("DistanceToObstacle", DistanceToObstacle);
    r.Field("SpeedWindSource", SpeedWindSource);
    r.Field("WindSoundStartSpeed", WindSoundStartSpeed);
    r.Field("WindSoundMaxSpeed", WindSoundMaxSpeed);
    r.Field("WindSoundStartPitch", WindSoundStartPitch);
    r.Field("WindSoundMaxPitch", WindSoundMaxPitch);
    r.Method("SetNextCamera", [this] { SetNextCamera(); });
    r.Method("SoftMoveCamera", [this] { SoftMoveCamera(); });
}

} // namespace tg
