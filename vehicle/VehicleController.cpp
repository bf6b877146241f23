/*
 * Awake resolves the body, the view renderers, the centre of mass and the bounds. Each physics
 * step then turns the body's velocity into a speed and a drift angle, which the speed and
 * direction queries read without touching the body, so their answers are as old as the last
 * FixedUpdate. Contacts and resets leave through actions, which lets a hitched trailer follow its
 * car's reset without being known here.
 */
#include "vehicle/VehicleController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/common/Extensions.h"
#include "game/common/Settings.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(VehicleController);

void VehicleController::Awake() {
    _RB = Ref<Rigidbody>(GetComponent<Rigidbody>());
    if (!_RB) Debug::LogError("[{0}] VehicleController without Rigidbody", gameObject().Name());

    // A list holding only empty references counts as unset and is replaced by the first renderer
    // found; one live entry is enough to keep the list as it stands.
    bool anyView = false;
    for (auto& v : BaseViews) anyView = anyView || static_cast<bool>(v);
    if (!anyView) {
        BaseViews.clear();
        if (Renderer* first = GetComponentInChildren<Renderer>()) BaseViews.push_back(Ref<Renderer>(first));
    }

    if (Rigidbody* rb = _RB.Get()) {
        if (Transform* com = COM.Get()) {
            // The marker may sit deeper than one level: take its position relative to the root.
            rb->SetCenterOfMass(transform().InverseTransformPoint(com->position()));
        } else {
            Debug::LogError("[{0}] VehicleController without COM marker", gameObject().Name());
        }
    }
    MeasureBounds();
}

// Renderer bounds are boxes along the world axes, so the vehicle is turned to zero rotation while
// they are read: a 4 m by 2 m body yawed 45 degrees would otherwise measure about 4.24 m both
// ways. Any new exit must still pass the line that restores the rotation.
void VehicleController::MeasureBounds() {
    const Quaternion savedRotation = transform().rotation();
    transform().SetRotation(Quaternion::Identity());

    std::vector<MeshRenderer*> renderers = GetComponentsInChildren<MeshRenderer>();
    if (renderers.empty()) {
        Debug::LogError("[{0}] VehicleController without any mesh renderer: bounds and size are 0", gameObject().Name());
        _Bounds = tg::Bounds(Vector3::Zero(), Vector3::Zero());
        _Size = 0;
    } else {
        tg::Bounds world = renderers.front()->bounds();
        for (MeshRenderer* r : renderers) world.Encapsulate(r->bounds());
        _Bounds = tg::Bounds(transform().InverseTransformPoint(world.center), world.Size());
        const Vector3 s = world.Size();
        _Size = Mathf::Max(s.x, Mathf::Max(s.y, s.z));
    }
    transform().SetRotation(savedRotation);
}

void VehicleController::FixedUpdate() {
    Rigidbody* rb = _RB.Get();
    if (!rb) return;
    const Vector3 velocity = rb->velocity();
    // Speed keeps the vertical part while the angle drops it: with the nose along z, a velocity of
    // (3, 4, 0) gives 5 m/s and 90 degrees.
    _CurrentSpeed = velocity.Magnitude();
    const Vector3 forward = ZeroHeight(transform().forward());
    const Vector3 flatVelocity = ZeroHeight(velocity);
    if (forward.SqrMagnitude() <= 0 || flatVelocity.SqrMagnitude() <= 0) {
        _VelocityAngle = 0;
    } else {
        _VelocityAngle = Vector3::SignedAngle(forward, flatVelocity, Vector3::Up());
    }
}

float VehicleController::SpeedInHour() const {
    GameSettings* settings = B::GameSettings();
    // Without a settings object the speed is given in km/h.
    const bool km = !settings || settings->EnumMeasurementSystem == MeasurementSystem::KM;
    return _CurrentSpeed * (km ? C::KPHMult : C::MPHMult);
}

int VehicleController::VehicleDirection() const {
    if (_CurrentSpeed < 1) return 0;
    // Exactly 90 degrees, a pure sideways slide, counts as backwards.
    return Mathf::Abs(_VelocityAngle) < 90 ? 1 : -1;
}

bool VehicleController::VehicleIsVisible() {
    const float now = Time::time();
    // After a check at 10.0 s, a call at 10.4 s repeats the stored answer and one at 10.6 s asks
    // the renderers again.
    if (now - _LastCheckVisibleTime <= 0.5f) return _VehicleIsVisible;
    bool visible = false;
    for (auto& view : BaseViews)
        if (Renderer* r = view.Get()) visible = visible || r->isVisible();
    _VehicleIsVisible = visible;
    _LastCheckVisibleTime = now;
    return _VehicleIsVisible;
}

bool VehicleController::VehicleIsGrounded() const {
    for (auto& w : Wheels)
        if (const Wheel* wheel = w.Get(); wheel && wheel->IsGrounded()) return true;
    return false;
}

void VehicleController::ResetVehicle() {
    if (Rigidbody* rb = _RB.Get()) {
        rb->SetVelocity(Vector3::Zero());
        rb->SetAngularVelocity(Vector3::Zero());
    }
    // Keep only the heading. An Euler read-back of a car on its roof may put the flip into pitch
    // and yaw (x 180, y + 180) instead of roll, which would turn the car round; the compass
    // direction of the nose is what the driver expects to keep, so take it from the flattened
    // forward axis and use the Euler yaw only when the nose points straight up or down.
    const Vector3 nose = ZeroHeight(transform().forward());
    // With x before z the angle is measured from +z towards +x: a nose along (1, 0, 0) gives 90
    // degrees, matching a turn about world up.
    const float yaw = nose.SqrMagnitude() > 1e-6f ? Mathf::Atan2(nose.x, nose.z) * Mathf::Rad2Deg
                                                   : transform().eulerAngles().y;
    transform().SetPositionAndRotation(transform().position() + Vector3::Up() * 2.0f,
                                       Quaternion::AngleAxis(yaw, Vector3::Up()));
    // Raised after the move because subscribers read the new pose; the trailer places itself from
    // the car's position and rotation.
    SafeInvoke(ResetVehicleAction);
}

void VehicleController::OnCollisionEnter(const Collision& c) { SafeInvoke(CollisionAction, this, c); }

void VehicleController::OnCollisionStay(const Collision& c) { SafeInvoke(CollisionStayAction, this, c); }

void VehicleController::Reflect(Reflector& r) {
    r.Field("ShowBoundsGizmo", ShowBoundsGizmo);
    r.Field("VehicleName", VehicleName);
    r.Field("Wheels", Wheels);
    r.Field("COM", COM);
    r.Field("BaseViews", BaseViews);
    // The call is virtual, so a derived type's own ResetVehicle runs from here too.
    r.Method("ResetVehicle", [this] { ResetVehicle(); });
}

} // namespace tg
