/*
 * Wraps one physics wheel for a vehicle: commands go into it, and contact, slip and pose come out
 * of it. Awake resolves the references that the other methods use, and those that need the physics
 * wheel cope with its absence. Each physics step smooths the slip, then chooses the surface and
 * the tyre heat from that contact. Each visible frame copies the pose to the model, while the bike
 * variant only spins its model. Death cuts these paths and hands the model over to a rigid body of
 * its own.
 */
#include "vehicle/Wheel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/GroundDetection.h"
#include "vehicle/IGroundEntity.h"
#include "vehicle/VehicleController.h"

namespace tg {

TG_REGISTER_COMPONENT(Wheel);
TG_REGISTER_COMPONENT(BikeWheel);

namespace {
// The physics wheel integrates in sub-steps: fine ones at low speed, where the tyre's slip
// response is stiffest, fewer above 40 m/s.
constexpr float kSubstepSpeedThreshold = 40.0f;  // m/s
constexpr int kSubstepsBelow = 13;
constexpr int kSubstepsAbove = 8;
}  // namespace

void Wheel::Awake() {
    VehicleController* vehicle = GetComponentInParent<VehicleController>();
    if (!vehicle) {
        Debug::LogError("[Wheel] Parents without CarController");
        Destroy(this);
        return;
    }
    _Vehicle = Ref<VehicleController>(vehicle);
    _WheelCollider = Ref<tg::WheelCollider>(GetComponent<tg::WheelCollider>());
    if (tg::WheelCollider* wc = _WheelCollider.Get())
        wc->ConfigureVehicleSubsteps(kSubstepSpeedThreshold, kSubstepsBelow, kSubstepsAbove);
    else
        Debug::LogError("[{0}] Wheel without WheelCollider", gameObject().Name());
    _LocalPositionOnAwake = transform().localPosition();
    InitDamageObject();
    // Only direct children are kept. SetDamage twists these rather than the model root, whose
    // rotation Update overwrites.
    _ViewChilds.clear();
    if (Transform* view = WheelView.Get())
        for (int i = 0; i < view->childCount(); ++i) _ViewChilds.push_back(Ref<Transform>(view->GetChild(i)));
    // Has to follow the collider lookup: the stiffness is written only when a collider is present,
    // and setting the same config again returns early.
    SetCurrentGroundConfig(DefaultGroundConfig());
    // The callback captures this wheel, so OnDestroy drops the subscription before the pointer
    // goes stale.
    m_OnVehicleReset = vehicle->ResetVehicleAction.Subscribe([this] { OnVehicleReset(); });
}

void Wheel::OnDestroy() {
    m_OnVehicleReset.Reset();
}

GroundConfig* Wheel::DefaultGroundConfig() { return GroundDetection::GetDefaultGroundConfig(); }

float Wheel::RPM() const {
    const tg::WheelCollider* wc = _WheelCollider.Get();
    return wc ? wc->rpm() : 0.0f;
}

float Wheel::Radius() const {
    const tg::WheelCollider* wc = _WheelCollider.Get();
    return wc ? wc->radius : 0.0f;
}

bool Wheel::IsGrounded() const {
    if (IsDead()) return false;
    const tg::WheelCollider* wc = _WheelCollider.Get();
    return wc && wc->enabled() && wc->isGrounded();
}

bool Wheel::IsSteeringWheel() const { return !Mathf::Approximately(SteerPercent, 0.0f); }

bool Wheel::HasForwardSlip() const {
    const tg::WheelCollider* wc = _WheelCollider.Get();
    // Uses the smoothed value, so one spike may not count: with an asymptote of 0.8, a slip of 1.0
    // after rest reads 0.5.
    return wc && _CurrentForwardSlip > wc->forwardFriction.asymptoteSlip;
}

bool Wheel::HasSideSlip() const {
    const tg::WheelCollider* wc = _WheelCollider.Get();
    return wc && _CurrentSidewaysSlip > wc->sidewaysFriction.asymptoteSlip;
}

float Wheel::CurrentMaxSlip() const { return Mathf::Max(_CurrentForwardSlip, _CurrentSidewaysSlip); }

void Wheel::SetCurrentGroundConfig(GroundConfig* config) {
    if (_CurrentGroundConfig.Get() == config) return;
    _CurrentGroundConfig = Ref<GroundConfig>(config);
    // Null clears the stored surface but leaves the last stiffness on the physics wheel.
    if (!config) return;
    if (tg::WheelCollider* wc = _WheelCollider.Get()) {
        // The surface's grip scales the curves; the curves themselves stay as the designer set them.
        wc->groundStiffness = Mathf::IsFinite(config->WheelStiffness) ? config->WheelStiffness : 1.0f;
    }
}

void Wheel::SetMotorTorque(float motorTorque, bool forceSetTroque) {
    // An ignored call leaves the previous torque in place rather than zeroing it.
    if (!DriveWheel && !forceSetTroque) return;
    // The torque comes from the drivetrain; the physics wheel takes a non-finite command as 0.
    if (tg::WheelCollider* wc = _WheelCollider.Get()) wc->motorTorque = motorTorque;
}

void Wheel::SetSteerAngle(float steerAngle) {
    if (!IsSteeringWheel()) return;
    // With SteerPercent at -0.5, a steer angle of 30 turns this wheel to -15 degrees.
    if (tg::WheelCollider* wc = _WheelCollider.Get()) wc->steerAngle = SteerPercent * steerAngle;
}

void Wheel::SetHandBrake(bool handBrake) {
    // Shares one field with SetBrakeTorque, so whichever is called last decides the braking.
    if (tg::WheelCollider* wc = _WheelCollider.Get()) wc->brakeTorque = (HandBrakeWheel && handBrake) ? MaxBrakeTorque : 0.0f;
}

void Wheel::SetBrakeTorque(float brakeTorque) {
    // Negative input gives zero, but there is no upper limit here, so the caller keeps the input
    // at 1 or below.
    if (tg::WheelCollider* wc = _WheelCollider.Get())
        wc->brakeTorque = Mathf::Max(0.0f, MaxBrakeTorque * brakeTorque);  // the pedal was read once, by the car
}

void Wheel::FixedUpdate() {
    tg::WheelCollider* wc = _WheelCollider.Get();
    if (!wc) return;
    float temperatureTarget = 0;
    GroundConfig* surface = nullptr;
    WheelHit hit;
    if (wc->GetGroundHit(hit)) {
        // Hit and the hit point keep the last contact while airborne, so check IsGrounded before
        // relying on them.
        Hit = hit;
        // Each step halves the weight of the older samples.
        _CurrentForwardSlip = (_CurrentForwardSlip + Mathf::Abs(hit.forwardSlip)) * 0.5f;
        // Taking the magnitude first keeps slips of opposite sign from cancelling. A steady 0.8
        // from rest reads 0.4, 0.6, then 0.7.
        _CurrentSidewaysSlip = (_CurrentSidewaysSlip + Mathf::Abs(hit.sidewaysSlip)) * 0.5f;
        _HitPoint = hit.point;

        const WheelFrictionCurve& fc = wc->forwardFriction;
        const WheelFrictionCurve& sc = wc->sidewaysFriction;
        // Forward: how far from the grip peak towards full slide. Sideways counts only beyond the
        // asymptote, so cornering hard at the peak does not read as a skid.
        const float fSpan = fc.asymptoteSlip - fc.extremumSlip;
        const float sSpan = sc.asymptoteSlip - sc.extremumSlip;
        // With the peak at 0.4 and the asymptote at 0.8, a forward slip of 0.6 gives 0.5. A zero
        // span gives 0 instead of dividing by it.
        const float f = fSpan != 0 ? Mathf::Clamp01((_CurrentForwardSlip - fc.extremumSlip) / fSpan) : 0.0f;
        // Reaches 1 one full span past the asymptote: with 0.2 and 0.5, a slip of 0.65 gives 0.5
        // and 0.8 gives 1.
        const float s = sSpan != 0 ? Mathf::Clamp01((_CurrentSidewaysSlip - sc.asymptoteSlip) / sSpan) : 0.0f;
        _SlipNormalized = Mathf::Max(f, s);

        IGroundEntity* entity = nullptr;
        if (hit.collider) entity = GroundDetection::GetGroundEntity(&hit.collider->gameObject());
        surface = entity ? entity->GetGroundConfig(hit.point) : DefaultGroundConfig();
        // Reads the slips updated above, so it must come after them. The target is all or nothing,
        // not scaled by how hard the tyre skids.
        temperatureTarget = (HasForwardSlip() || HasSideSlip()) ? 1.0f : 0.0f;
    } else {
        _CurrentForwardSlip = 0;
        _CurrentSidewaysSlip = 0;
        _SlipNormalized = 0;
        surface = DefaultGroundConfig();
    }
    SetCurrentGroundConfig(surface);
    // At 0.1 per second, going from cold to full heat takes ten seconds of skidding. Cooling runs
    // at the same rate, in the air too.
    _WheelTemperature = Mathf::MoveTowards(_WheelTemperature, temperatureTarget, TemperatureChangeSpeed * Time::deltaTime());
}

void Wheel::ReadPose() {
    if (tg::WheelCollider* wc = _WheelCollider.Get()) wc->GetWorldPose(_Position, _Rotation);
}

void Wheel::Update() {
    VehicleController* vehicle = _Vehicle.Get();
    // While the vehicle is hidden the pose is not read, so Position and Rotation keep their last
    // visible values.
    if (!vehicle || !vehicle->VehicleIsVisible()) return;
    ReadPose();
    if (Transform* view = WheelView.Get()) view->SetPositionAndRotation(_Position, _Rotation);
    if (Transform* support = BrakeSupport.Get()) {
        support->SetPosition(_Position);
        const tg::WheelCollider* wc = _WheelCollider.Get();
        // Steer comes from the collider because the pose's rotation also holds the wheel's spin.
        support->SetLocalRotation(Quaternion::AngleAxis(wc ? wc->steerAngle : 0.0f, Vector3::Up()));
    }
}

void Wheel::SetDamage(float damage) {
    const float d = GetClampedDamage(damage);
    MoveableDO::SetDamage(d);
    // Guards the division below.
    if (InitHealth() <= 0) return;
    const float twist = MaxVisualDamageAngle * d / InitHealth();
    // The twist is added to the current rotation, so calls accumulate: at 5 degrees and 100
    // health, damage of 40 adds 2 degrees each time.
    for (auto& child : _ViewChilds)
        if (Transform* t = child.Get()) t->SetLocalRotation(t->localRotation() * Quaternion::AngleAxis(twist, Vector3::Up()));
}

void Wheel::DoDeath() {
    MoveableDO::DoDeath();
    _CurrentForwardSlip = 0;
    _CurrentSidewaysSlip = 0;
    _SlipNormalized = 0;
    Hit = WheelHit{};
    // Keeps Update from pulling the detached model back to the physics wheel.
    SetEnabled(false);
    tg::WheelCollider* wc = _WheelCollider.Get();
    if (wc) {
        wc->motorTorque = 0;
        wc->brakeTorque = 0;
        wc->SetEnabled(false);
    }
    Transform* view = WheelView.Get();
    if (!view) return;
    // Keeps the world pose, so the model does not jump when it leaves the car.
    view->SetParent(nullptr, true);
    if (MeshCollider* mc = view->gameObject().GetComponentInChildren<MeshCollider>(true)) mc->SetEnabled(true);
    // A model that already has a body keeps its own mass and velocity.
    if (!view->gameObject().GetComponent<Rigidbody>()) {
        Rigidbody* body = view->gameObject().AddComponent<Rigidbody>();
        body->SetMass(wc && wc->mass > 0 ? wc->mass : 20.0f);
        // The loose wheel leaves with the car's motion at its position.
        if (VehicleController* v = _Vehicle.Get())
            if (Rigidbody* carBody = v->RB()) body->SetVelocity(carBody->GetPointVelocity(view->position()));
    }
}

// Temperature is not reset here; it cools through FixedUpdate.
void Wheel::OnVehicleReset() {
    _CurrentForwardSlip = 0;
    _CurrentSidewaysSlip = 0;
    _SlipNormalized = 0;
    SetCurrentGroundConfig(DefaultGroundConfig());
}

// Covers designer settings only; live slip, heat and pose are left out.
void Wheel::Reflect(Reflector& r) {
    MoveableDO::Reflect(r);
    r.Field("SteerPercent", SteerPercent);
    r.Field("DriveWheel", DriveWheel);
    r.Field("MaxBrakeTorque", MaxBrakeTorque);
    r.Field("HandBrakeWheel", HandBrakeWheel);
    r.Field("WheelView", WheelView);
    r.Field("BrakeSupport", BrakeSupport);
    r.Field("MaxVisualDamageAngle", MaxVisualDamageAngle);
}

// ---- bike wheel --------------------------------------------------------------------------------

void BikeWheel::Update() {
    VehicleController* vehicle = _Vehicle.Get();
    if (!vehicle || !vehicle->VehicleIsVisible()) return;
    ReadPose();
    // rpm × 6.28 per second: the model's turn rate as the game has always shown it.
    CurrentRotateAngle += RPM() * Time::deltaTime() * 6.28f;
    // Built from the running total and not from the current rotation, so it replaces any other
    // local rotation on the model.
    if (Transform* view = WheelView.Get()) view->SetLocalRotation(Quaternion::AngleAxis(CurrentRotateAngle, Vector3::Right()));
}

void BikeWheel::MoveObject(Vector3 damageVelocity) {
    // Rejected before either move, so wheel and model stay in step.
    if (!damageVelocity.IsFinite()) return;
    Wheel::MoveObject(damageVelocity);
    // The bike's Update sets rotation only, so the model would not follow the wheel without this.
    if (Transform* view = WheelView.Get()) view->SetLocalPosition(view->localPosition() + damageVelocity);
}

} // namespace tg
