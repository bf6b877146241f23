#pragma once
// The motorbike: a car (engine, gearbox, brakes and steering as the car's) on two wheels in line,
// with what holds it up. Every physics step, after the whole car step, it measures the lean and
// commands the body's roll rate towards a lean that grows with speed and steering, moves the
// centre of mass forwards or back when the rider leans on the ground, lets the rider turn the
// bike in the air, reverses at a held speed, and detects a crash from a violent change of
// velocity or from rolling backwards too fast. A crash blocks the controls and stops the
// balancing, so the bike falls over until it is reset. After each frame it turns the handlebar
// and moves the front fork and the rear swing arm with the suspension.
//
// The first entry of Wheels is the front wheel, the second the rear wheel.

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "vehicle/BikeConfig.h"
#include "vehicle/CarController.h"

namespace tg {

class Transform;
class Wheel;

// What a designer sets on a BikeController: content fills it, a clone copies it; live state
// stays in the component.
struct BikeControllerSettings {
    BikeConfig Bike;
    Ref<Transform> Handlebar;         // handlebar model, turned by the steer angle
    Ref<Transform> FrontFork;         // front fork model, moved with the front suspension
    Ref<Transform> RearFork;          // rear swing-arm model, turned towards the rear wheel
    Ref<Transform> RearForkParent;    // pivot of RearFork; made on creation when not set
    Ref<Transform> FrontComPosition;  // centre of mass while the rider leans forwards
    Ref<Transform> RearComPosition;   // centre of mass while the rider leans back
};

class BikeController : public CarController, public BikeControllerSettings {
    TG_COMPONENT(BikeController)
public:
    BikeController() = default;
    // Clones copy the designer values only; run-time state and event subscribers start fresh.
    BikeController(const BikeController& o) : CarController(o), BikeControllerSettings(o) {}

    // ---- events and state ----
    Action<> OnCrashAction;           // the bike crashed
    bool InCrash() const { return _InCrash; }
    Wheel* FrontWheel() const;        // Wheels[0], or null
    Wheel* RearWheel() const;         // Wheels[1], or null

    Quaternion HandlebarAwakeRotation;    // Handlebar's local rotation on creation
    Vector3 FrontForkAwakePosition;       // FrontFork's local position on creation
    Quaternion RearForkAwakeLockRotation; // keeps the swing arm's rest pose when it is aimed at the wheel
    Vector3 PrevVelocity;                 // m/s, the body's velocity in the bike's axes at the last step
    float AdditionalPitchAngular = 0;     // rad/s added this step about the bike's right axis
    float AdditionalYawAngular = 0;       // rad/s added this step about world up

    // Degrees, positive when the right side is raised, measured as the bike's step does.
    float CurrentLean() const;

    // The car's reset (upright 2 m higher, idle, neutral), then riding again: not crashed,
    // controls unblocked, velocity history cleared.
    void ResetVehicle() override;

    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void Reflect(Reflector& r) override;

protected:
    void Crash();
    // The centre of mass at a position local to the vehicle root.
    void SetCenterOfMass(Vector3 local);
    Vector3 LocalPositionOf(const Ref<Transform>& marker) const;

    bool _InCrash = false;
};

} // namespace tg
