#pragma once
// The component at the root of every drivable or towable vehicle. It owns the vehicle's rigid
// body and wheel list, measures the vehicle once on creation (local bounds and size), keeps the
// current speed and drift angle up to date every physics step, answers whether the vehicle is on
// screen and on the ground, forwards the body's contacts as events and puts the vehicle back on
// its wheels on request. Cars, bikes and trailers derive from it.
//
// Overridable hooks, in this order: creation (Awake), physics step (FixedUpdate), after frame
// (LateUpdate), contact (OnCollisionEnter), trigger enter, trigger leave, ResetVehicle. Derived
// types run the base FixedUpdate first in their own step.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/physics/Physics.h"

namespace tg {

class Renderer;
class Rigidbody;
class Transform;
class Wheel;

// What a designer sets on a VehicleController: content fills it, a clone copies it; live state
// stays in the component.
struct VehicleControllerSettings {
    bool ShowBoundsGizmo = false;            // editor-only debug drawing
    std::string VehicleName;                 // the model; matched against the settings' vehicles
    std::vector<Ref<Wheel>> Wheels;          // all wheels, in designer order
    Ref<Transform> COM;                      // its local position becomes the body's centre of mass
    std::vector<Ref<Renderer>> BaseViews;    // renderers whose visibility decides VehicleIsVisible
};

class VehicleController : public Behaviour, public VehicleControllerSettings {
    TG_COMPONENT(VehicleController)
public:
    VehicleController() = default;
    // Clones copy the designer values only; run-time state and event subscribers start fresh.
    VehicleController(const VehicleController& o) : Behaviour(o), VehicleControllerSettings(o) {}

    // ---- events ----
    // The body first touched another body (the vehicle, the contact record).
    Action<VehicleController*, const Collision&> CollisionAction;
    // Every physics step while the contact lasts.
    Action<VehicleController*, const Collision&> CollisionStayAction;
    // At the end of ResetVehicle.
    Action<> ResetVehicleAction;

    // ---- read-only state ----
    Rigidbody* RB() const { return _RB.Get(); }
    // Union of all mesh bounds below the vehicle, measured in the vehicle's own axes on creation;
    // centre in the vehicle's local space, m. Never recomputed (lost parts do not shrink it).
    const tg::Bounds& Bounds() const { return _Bounds; }
    // Largest extent of Bounds, m.
    float Size() const { return _Size; }
    // |body velocity|, m/s, as of the last physics step (0 before the first).
    float CurrentSpeed() const { return _CurrentSpeed; }
    // Horizontal drift angle, deg in [-180, 180], about world up from the nose to the velocity:
    // positive when sliding to the right of the nose; 0 when either flattened vector is zero.
    float VelocityAngle() const { return _VelocityAngle; }
    // CurrentSpeed in km/h or mph, by the game's measurement system.
    float SpeedInHour() const;
    // 0 below 1 m/s; else 1 when |VelocityAngle| < 90 (forwards), -1 (backwards).
    int VehicleDirection() const;
    // Whether any of BaseViews was seen by a camera; re-checked at most every 0.5 s of game time.
    bool VehicleIsVisible();
    // At least one wheel touches the ground (false for no wheels).
    bool VehicleIsGrounded() const;
    float LastCheckVisibleTime() const { return _LastCheckVisibleTime; }

    // Puts the vehicle upright 2 m above where it is, same heading, at rest; raises
    // ResetVehicleAction. Cars also idle the engine and select neutral.
    virtual void ResetVehicle();

    // ---- lifecycle ----
    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override {}
    void OnCollisionEnter(const Collision& c) override;
    // Not overridable: every step of continued contact raises CollisionStayAction.
    void OnCollisionStay(const Collision& c) final;
    void Reflect(Reflector& r) override;

protected:
    Ref<Rigidbody> _RB;
    tg::Bounds _Bounds;
    float _Size = 0;
    float _CurrentSpeed = 0;
    float _VelocityAngle = 0;
    float _LastCheckVisibleTime = 0;
    bool _VehicleIsVisible = false;

private:
    void MeasureBounds();
};

} // namespace tg
