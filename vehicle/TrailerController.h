#pragma once
// A towed trailer. It stands on its wheels and a support leg until a car hitches it; then a
// six-axis joint ties its coupling to the car's hitch, the coupling distance closes at
// ConnectSpeed, the leg folds up, its wheels brake with the car's brake and its lamps follow the
// car's lamps. Unhitching (by the car's command, or a joint broken by the physics) lowers the leg
// and leaves it a free body.
//
// The hitch side (the trigger volume that finds a trailer in reach, the command) lives in
// CarController.

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Joint.h"
#include "vehicle/VehicleController.h"

namespace tg {

class CarController;
class GameObject;
class ITowLighting;
class Transform;

// How the hitch joint may move, in the trailer's own axes: linear motions of the coupling point
// and the three turns. `Axis` is the joint's primary axis; the angular x limits act about it.
struct ConfigurableJointConfig {
    Vector3 Axis = Vector3::Right();
    ConfigurableJointMotion XMotion = ConfigurableJointMotion::Limited;
    ConfigurableJointMotion YMotion = ConfigurableJointMotion::Limited;
    ConfigurableJointMotion ZMotion = ConfigurableJointMotion::Limited;
    ConfigurableJointMotion AngularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion AngularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion AngularZMotion = ConfigurableJointMotion::Free;
    float HighAngularXLimit = 0;   // deg
    float LowAngularXLimit = 0;    // deg
    float AngularYLimit = 0;       // deg
    float AngularZLimit = 0;       // deg
    float BrakeForce = Joint::Mathf_Infinity();   // N that break the joint
    float BreakTorque = Joint::Mathf_Infinity();  // N·m that break the joint
    void Reflect(Reflector& r);
};

// What a designer sets on a TrailerController: content fills it, a clone copies it; live state
// stays in the component.
struct TrailerControllerSettings {
    Ref<Transform> TrailerConnectorPosition;  // the trailer's coupling point (its tow eye)
    Ref<GameObject> TrailerSupportObject;     // the support leg
    Vector3 ConnectedSupportPosition;         // the leg's local position while hitched (folded)
    Vector3 DisconnectedSupportPosition;      // the leg's local position standing alone
    float ConnectSpeed = 2;                   // 1/s, how fast the coupling distance closes
    ConfigurableJointConfig JointConfig;
};

class TrailerController : public VehicleController, public TrailerControllerSettings {
    TG_COMPONENT(TrailerController)
public:
    TrailerController() = default;
    // Clones copy the designer values only; a clone starts unhitched.
    TrailerController(const TrailerController& o) : VehicleController(o), TrailerControllerSettings(o) {}

    // ---- run-time ----
    // The trailer's own lamps (the lighting on its object, taken on creation), or null.
    ITowLighting* CarLighting() const;
    // The car it is hitched to, or null.
    CarController* ConnectedToCar() const { return m_ConnectedToCar.Get(); }
    // The hitch joint while hitched, or null.
    ConfigurableJoint* HitchJoint() const { return m_Joint.Get(); }
    Vector3 SupportTargetPos;                 // where the leg is moving to, local

    // Hitches to `car`, or unhitches when `car` is null.
    void ConnectVehicle(CarController* car);

    void Awake() override;
    void FixedUpdate() override;
    void Reflect(Reflector& r) override;

private:
    void CreateJoint(CarController& car);
    // The hitched car was put back on its wheels: the trailer goes with it.
    void FollowCarReset();

    Ref<Component> m_CarLighting;
    Subscription m_OnCarReset;
    Ref<CarController> m_ConnectedToCar;
    Ref<ConfigurableJoint> m_Joint;
};

} // namespace tg
