// The steering and braking half of the car: brake torques from the pedal and handbrake, steering
// that turns towards the request at a rate set by how far the wheels are from the direction of
// travel, the drift assists (counter-steer and yaw-rate help) and the on-the-spot spin.

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"

namespace tg {

void CarController::SetupSteering() {
    SteeringWheels.clear();
    for (auto& w : Wheels)
        if (Wheel* wheel = w.Get(); wheel && wheel->IsSteeringWheel()) SteeringWheels.push_back(w);
    if (Transform* model = SteerWheel.Get()) SteerWheelStartXAngle = model->localEulerAngles().x;
}

void CarController::FixedUpdateBrakes() {
    if (InHandBrake()) {
        for (auto& w : Wheels)
            if (Wheel* wheel = w.Get()) wheel->SetHandBrake(true);
    } else if (CurrentAcceleration > 0 && CurrentBrake > 0) {
        // Both pedals: the driven wheels are free to spin while the others hold the car.
        for (auto& w : Wheels)
            if (Wheel* wheel = w.Get()) wheel->SetBrakeTorque(wheel->DriveWheel ? 0.0f : CurrentBrake);
    } else {
        for (auto& w : Wheels)
            if (Wheel* wheel = w.Get()) wheel->SetBrakeTorque(CurrentBrake);
    }
}

void CarController::FixedUpdateSteering() {
    const float dt = Time::deltaTime();
    const float velocityAngle = VelocityAngle();
    const float absAngle = Mathf::Abs(velocityAngle);
    const float maxSteer = Steer.MaxSteerAngle;

    // 1-2. Drift assist, or the on-the-spot spin at walking pace with both pedals.
    float counterSteer = 0;
    bool assist = false;
    if (absAngle > 0.001f && absAngle < Steer.MaxVelocityAngleForHelp && CurrentSpeed() > Steer.MinSpeedForHelp &&
        CurrentGear() >= 1) {
        bool steeringWheelGrounded = false;
        for (auto& w : SteeringWheels)
            if (const Wheel* wheel = w.Get(); wheel && wheel->IsGrounded()) steeringWheelGrounded = true;
        if (steeringWheelGrounded) HelpAngularVelocity();
        counterSteer = Mathf::Clamp(velocityAngle * Steer.HelpDriftIntensity, -maxSteer, maxSteer);
        assist = true;
    } else if (CurrentSpeed() < Steer.MinSpeedForHelp && CurrentAcceleration > 0 && CurrentBrake > 0) {
        if (Rigidbody* rb = RB()) {
            Vector3 w = rb->angularVelocity();
            w.y = Steer.HandBrakeAngularHelpCurve.Evaluate(Mathf::Abs(w.y)) * HorizontalControl() * 5.0f;
            rb->SetAngularVelocity(w);
        }
    }

    // 3-4. The driver's request, reduced with speed when moving forwards.
    const float s = Steer.SteerLimitCurve.Evaluate(CurrentSpeed());
    float request = HorizontalControl() * maxSteer;
    if (Steer.EnableSteerLimit && VehicleDirection() > 0) request *= s;
    const float target = Mathf::Clamp(counterSteer + request, -maxSteer, maxSteer);

    // 5. Steering back towards the direction of travel uses the "to velocity" rate; turning away
    //    from it while an assist works uses the (usually slower) "from velocity" rate.
    const bool towards = (PrevSteerAngle > CurrentSteerAngle && CurrentSteerAngle > velocityAngle) ||
                         (PrevSteerAngle < CurrentSteerAngle && CurrentSteerAngle < velocityAngle);
    const AnimationCurve& rateCurve =
        (assist && !towards) ? Steer.SteerChangeSpeedFromVelocity : Steer.SteerChangeSpeedToVelocity;
    const float rate = rateCurve.Evaluate(Mathf::Abs(velocityAngle - CurrentSteerAngle));

    // 6-7.
    PrevSteerAngle = CurrentSteerAngle;
    CurrentSteerAngle = Mathf::MoveTowards(CurrentSteerAngle, target, Mathf::Max(0.0f, s * rate * dt));
    for (auto& w : SteeringWheels)
        if (Wheel* wheel = w.Get()) wheel->SetSteerAngle(CurrentSteerAngle);
}

void CarController::HelpAngularVelocity() {
    Rigidbody* rb = RB();
    if (!rb) return;
    const Vector3 v = rb->angularVelocity();
    float y = v.y;
    const float a = Steer.AngularHelperCurve.Evaluate(Mathf::Abs(VelocityAngle()));
    const float h = HorizontalControl();
    const AnimationCurve& intensity = h * y >= 0 ? Steer.PositiveChangeIntensity : Steer.OppositeChangeIntensity;
    const float i = intensity.Evaluate(Mathf::Abs(y));
    y += a * h * i;
    if (InHandBrake())
        y += Steer.HandBrakeAngularHelpCurve.Evaluate(-Mathf::Abs(y)) * h * Mathf::Clamp01(CurrentSpeed() / 30.0f);
    rb->SetAngularVelocity(Vector3(v.x, y, v.z));
}

void CarController::UpdateSteerWheel() {
    Transform* model = SteerWheel.Get();
    if (!model) return;
    const float turn = Steer.MaxSteerAngle != 0 ? CurrentSteerAngle / Steer.MaxSteerAngle * SteerWheelMaxAngle : 0.0f;
    model->SetLocalRotation(Quaternion::AngleAxis(SteerWheelStartXAngle, Vector3::Right()) *
                            Quaternion::AngleAxis(turn, Vector3::Back()));
}

} // namespace tg
