// The motorbike's additions to the car step: crash detection, balancing towards a lean for the
// turn, the rider's lean (centre of mass on the ground, rotation in the air), held-speed reverse,
// and after each frame the handlebar, fork and swing-arm models.

#include "vehicle/BikeController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/Extensions.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(BikeController);

namespace {
float SignOf(float v) { return v >= 0 ? 1.0f : -1.0f; }
bool Alive(const Wheel* w) { return w && !w->IsDead(); }
}  // namespace

Wheel* BikeController::FrontWheel() const { return Wheels.size() > 0 ? Wheels[0].Get() : nullptr; }
Wheel* BikeController::RearWheel() const { return Wheels.size() > 1 ? Wheels[1].Get() : nullptr; }

void BikeController::Awake() {
    CarController::Awake();
    if (!FrontWheel() || !RearWheel())
        Debug::LogError("[{0}] BikeController needs a front and a rear wheel (Wheels[0], Wheels[1]): it will not balance",
                        gameObject().Name());

    // 1. The swing arm turns about a pivot of its own: an empty object at the arm's place with no
    //    rotation, between the arm and its parent.
    Transform* arm = RearFork.Get();
    if (!RearForkParent && arm) {
        GameObject* pivot = GameObject::Create(arm->gameObject().Name() + "_Parent");
        pivot->transform().SetParent(arm->parent(), true);
        pivot->transform().SetLocalPosition(arm->localPosition());
        pivot->transform().SetLocalRotation(Quaternion::Identity());
        arm->SetParent(&pivot->transform(), true);
        RearForkParent = Ref<Transform>(&pivot->transform());
    }

    // 2. Rest poses of the models the bike moves.
    if (Transform* bar = Handlebar.Get()) HandlebarAwakeRotation = bar->localRotation();
    if (Transform* fork = FrontFork.Get()) FrontForkAwakePosition = fork->localPosition();

    // 3. Aiming the arm at the wheel later gives the look rotation along the arm; this correction
    //    (the rest look rotation with its pitch undone) turns that back into the arm's rest pose.
    if (const Wheel* rear = RearWheel(); rear && arm) {
        const Vector3 v = arm->InverseTransformPoint(rear->transform().position());
        const Vector3 e = Quaternion::LookRotation(-v, Vector3::Up()).EulerAngles();
        RearForkAwakeLockRotation = Quaternion::Euler(-e.x, e.y, e.z);
    }
}

Vector3 BikeController::LocalPositionOf(const Ref<Transform>& marker) const {
    const Transform* t = marker.Get();
    // Markers may sit deeper than one level: their position relative to the root, as the base does.
    return t ? transform().InverseTransformPoint(t->position()) : Vector3::Zero();
}

void BikeController::SetCenterOfMass(Vector3 local) {
    if (Rigidbody* rb = RB()) rb->SetCenterOfMass(local);
}

float BikeController::CurrentLean() const {
    const Transform& t = transform();
    // Upside down, the flattened nose is turned round so the horizontal right stays the bike's side.
    const Vector3 f = ZeroHeight(t.forward()) * SignOf(t.up().y);
    const Vector3 r0 = Vector3::Cross(Vector3::Up(), f).Normalized();
    const Vector3 right = t.right();
    return Vector3::Angle(r0, right) * SignOf(right.y);
}

void BikeController::Crash() {
    _InCrash = true;
    SafeInvoke(OnCrashAction);
    BlockControl = true;
    SetCenterOfMass(LocalPositionOf(COM));
}

void BikeController::FixedUpdate() {
    CarController::FixedUpdate();
    Rigidbody* rb = RB();
    if (!rb) return;
    const float dt = Time::deltaTime();
    const Transform& t = transform();

    // 1. Velocity in the bike's own axes and its change since the last step.
    Vector3 u = t.InverseTransformDirection(rb->velocity());
    const Vector3 d = PrevVelocity - u;
    PrevVelocity = u;

    // 2. A crashed bike, or one that lost a wheel, gets no balancing at all.
    Wheel* front = FrontWheel();
    Wheel* rear = RearWheel();
    if (_InCrash || !Alive(front) || !Alive(rear)) return;

    // 3. Crash: a blow (a change of velocity no rider survives seated) or rolling back too fast.
    if (d.SqrMagnitude() > Bike.MaxSqrGForceForCrash ||
        (u.z < -Bike.MaxReverseSpeedForCrash && VehicleIsGrounded())) {
        Crash();
        return;
    }

    // 4-5. Current lean and the lean the turn wants.
    const float lean = CurrentLean();
    const float g = Steer.EnableSteerLimit ? Steer.SteerLimitCurve.Evaluate(CurrentSpeed()) : 1.0f;
    const float fullLock = g * Steer.MaxSteerAngle;
    const float steerFraction = Mathf::Abs(fullLock) > 1e-6f ? CurrentSteerAngle / fullLock : 0.0f;
    const float target = Bike.SpeedRollAngle.Evaluate(CurrentSpeed() * steerFraction);

    // 6. The rider.
    const ICarControl* control = CarControl();
    if (control) {
        AdditionalYawAngular = front->IsGrounded() ? 0.0f : Bike.MaxYawAngularInAir * ControlAxis(control->Horizontal());
        const float p = ControlAxis(control->Pitch());
        if (VehicleIsGrounded()) {
            AdditionalPitchAngular = 0;
            // The rider's lean fades as the slope under the bike steepens: leaning forwards counts
            // for nothing once the front wheel is MaxHeightDiffWheelsForChangeCom below the rear.
            const float h = Bike.MaxHeightDiffWheelsForChangeCom != 0
                                ? (front->transform().position().y - rear->transform().position().y) /
                                      Bike.MaxHeightDiffWheelsForChangeCom
                                : 0.0f;
            const Vector3 com = LocalPositionOf(COM);
            if (p > 0) SetCenterOfMass(Vector3::Lerp(LocalPositionOf(FrontComPosition), com, Mathf::Clamp01(-h)));
            else if (p < 0) SetCenterOfMass(Vector3::Lerp(LocalPositionOf(RearComPosition), com, Mathf::Clamp01(h)));
            else SetCenterOfMass(com);
        } else {
            AdditionalPitchAngular = Bike.MaxPitchAngularInAir * p;
        }
    } else {
        // Without a rider nothing keeps turning the bike (the last rider's lean would otherwise
        // be added every step for good).
        AdditionalYawAngular = 0;
        AdditionalPitchAngular = 0;
    }

    // 7. Reverse at a held speed: the rear wheel only gets a token torque to unstick it, and the
    //    body's own speed is driven towards the target at 5 m/s².
    if (CurrentGear() == -1) {
        rear->SetMotorTorque(rear->RPM() == 0 ? -0.001f : 0.0f, true);
        const float input = control ? ControlPedal(control->BrakeReverse()) : 0.0f;
        u.z = Mathf::MoveTowards(u.z, -input * Bike.TargetReverseSpeed, 5.0f * dt);
        rb->SetVelocity(t.TransformDirection(u));
    }

    // 8. Roll towards the target: the lean error in degrees is the roll rate in rad/s, up to the
    //    limit curve. At 0.02 s a step closes 1.15 × the error, so the lean settles in two or
    //    three steps with a small overshoot.
    const float e = target - lean;
    const float limit = Mathf::Abs(Bike.RollAngualrLimit.Evaluate(Mathf::Abs(e)));
    const Vector3 w = t.InverseTransformDirection(rb->angularVelocity());
    Vector3 world = t.TransformDirection(Vector3(w.x + AdditionalPitchAngular, w.y, Mathf::Clamp(e, -limit, limit)));
    world.y += AdditionalYawAngular;
    rb->SetAngularVelocity(world);
}

void BikeController::LateUpdate() {
    if (!VehicleIsVisible()) return;
    if (Transform* bar = Handlebar.Get())
        bar->SetLocalRotation(HandlebarAwakeRotation * Quaternion::AngleAxis(CurrentSteerAngle, Vector3::Up()));

    // The fork follows the front suspension, closing half the gap each frame.
    const Wheel* front = FrontWheel();
    if (Transform* fork = FrontFork.Get(); fork && Alive(front)) {
        const Vector3 p = front->transform().InverseTransformPoint(front->Position());
        fork->SetLocalPosition(Vector3::Lerp(fork->localPosition(), FrontForkAwakePosition + p, 0.5f));
    }
    // The swing arm turns to point at the rear wheel.
    const Wheel* rear = RearWheel();
    Transform* arm = RearFork.Get();
    Transform* pivot = RearForkParent.Get();
    if (arm && pivot && Alive(rear)) {
        const Vector3 q = pivot->InverseTransformPoint(rear->Position());
        const Quaternion aim = RearForkAwakeLockRotation * Quaternion::LookRotation(-q, Vector3::Up());
        arm->SetLocalRotation(Quaternion::Lerp(arm->localRotation(), aim, 0.5f));
    }
}

void BikeController::ResetVehicle() {
    CarController::ResetVehicle();
    _InCrash = false;
    BlockControl = false;
    PrevVelocity = Vector3::Zero();
}

void BikeController::Reflect(Reflector& r) {
    CarController::Reflect(r);
    r.Field("Bike", Bike);
    r.Field("Handlebar", Handlebar);
    r.Field("FrontFork", FrontFork);
    r.Field("RearFork", RearFork);
    r.Field("RearForkParent", RearForkParent);
    r.Field("FrontComPosition", FrontComPosition);
    r.Field("RearComPosition", RearComPosition);
}

} // namespace tg
