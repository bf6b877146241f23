#pragma once
// One wheel of a vehicle. It wraps the physics wheel on the same object: the drivetrain sets
// motor torque, brake torque and steer angle through it, and it reports rotation speed, ground
// contact and smoothed slip. Every physics step it finds the surface under it and gives the
// physics wheel that surface's stiffness, and it keeps a tyre temperature (0 … 1) that rises
// while the tyre skids. Every frame, while the vehicle is on screen, it moves the visible model
// to the physics wheel's pose. A wheel is a damageable part: damage twists its model and at zero
// health it breaks off and its model falls away as a loose body.

#include <vector>

#include "damage/DamageableObject.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/WheelCollider.h"
#include "vehicle/GroundConfig.h"

namespace tg {

class Transform;
class VehicleController;

// What a designer sets on a Wheel: content fills it, a clone copies it; live state
// stays in the component.
struct WheelSettings {
    float SteerPercent = 0;             // share of the car's steer angle; negative steers the other way
    bool DriveWheel = false;            // the engine drives this wheel
    float MaxBrakeTorque = 0;           // N·m at full brake
    bool HandBrakeWheel = false;        // the handbrake acts on this wheel
    Ref<Transform> WheelView;           // the visible wheel model
    Ref<Transform> BrakeSupport;        // optional caliper model: follows position and steer, no spin
    float MaxVisualDamageAngle = 5;     // deg of model twist for damage equal to full health
};

class Wheel : public MoveableDO, public WheelSettings {
    TG_COMPONENT(Wheel)
public:
    Wheel() = default;
    Wheel(const Wheel& o) : MoveableDO(o), WheelSettings(o) {}

    static constexpr float TemperatureChangeSpeed = 0.1f;  // temperature change per second

    // Writable flag read by the vehicle particles; nothing in the vehicle sets it.
    bool StopEmitFX = false;

    // ---- read-only state ----
    VehicleController* Vehicle() const { return _Vehicle.Get(); }
    tg::WheelCollider* WheelCollider() const { return _WheelCollider.Get(); }
    float RPM() const;                  // rev/min, signed, positive rolling forward
    float Radius() const;               // m
    bool IsGrounded() const;            // false when dead
    bool IsSteeringWheel() const;       // SteerPercent not approximately 0
    bool HasForwardSlip() const;        // smoothed forward slip beyond the forward curve's asymptote
    bool HasSideSlip() const;           // smoothed sideways slip beyond the sideways curve's asymptote
    float CurrentMaxSlip() const;       // larger of the two smoothed slips
    const WheelHit& GetHit() const { return Hit; }
    Vector3 HitPoint() const { return _HitPoint; }  // last ground contact point, world
    float CurrentForwardSlip() const { return _CurrentForwardSlip; }    // >= 0, smoothed |slip|
    float CurrentSidewaysSlip() const { return _CurrentSidewaysSlip; }  // >= 0, smoothed |slip|
    float SlipNormalized() const { return _SlipNormalized; }            // 0 … 1 into the skid region
    float WheelTemperature() const { return _WheelTemperature; }        // 0 … 1
    Vector3 LocalPositionOnAwake() const { return _LocalPositionOnAwake; }
    const std::vector<Ref<Transform>>& ViewChilds() const { return _ViewChilds; }
    Vector3 Position() const { return _Position; }       // last world pose of the physics wheel
    Quaternion Rotation() const { return _Rotation; }

    // The surface under the wheel. Setting the same object does nothing; another one is stored
    // and its WheelStiffness becomes the physics wheel's ground stiffness, which scales both of
    // its friction curves (the curves keep the designer's values).
    GroundConfig* CurrentGroundConfig() const { return _CurrentGroundConfig.Get(); }
    void SetCurrentGroundConfig(GroundConfig* config);
    // The scene's default surface.
    static GroundConfig* DefaultGroundConfig();

    // ---- commands from the drivetrain ----
    // Sets the motor torque, N·m, when this is a drive wheel or `forceSetTroque`.
    void SetMotorTorque(float motorTorque, bool forceSetTroque);
    // Steering wheels turn by SteerPercent × steerAngle, deg.
    void SetSteerAngle(float steerAngle);
    // Brake torque := MaxBrakeTorque for a handbrake wheel with the handbrake on, else 0 (this
    // also releases any foot brake).
    void SetHandBrake(bool handBrake);
    // Brake torque := MaxBrakeTorque × brake input (0 … 1).
    void SetBrakeTorque(float brakeTorque);

    // ---- damage ----
    // Damage limited to MaxDamage; twists the model's parts by MaxVisualDamageAngle × d / InitHealth.
    void SetDamage(float damage) override;
    // Breaks off: stops reporting, disables the physics wheel, and the model falls away.
    void DoDeath() override;

    // ---- lifecycle ----
    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Update() override;
    void Reflect(Reflector& r) override;

protected:
    // Reads the physics wheel's world pose into Position and Rotation.
    void ReadPose();
    void OnVehicleReset();

    Ref<VehicleController> _Vehicle;
    Ref<tg::WheelCollider> _WheelCollider;
    float _CurrentForwardSlip = 0;
    float _CurrentSidewaysSlip = 0;
    float _SlipNormalized = 0;
    float _WheelTemperature = 0;
    Vector3 _HitPoint;
    Vector3 _LocalPositionOnAwake;
    Ref<GroundConfig> _CurrentGroundConfig;
    std::vector<Ref<Transform>> _ViewChilds;
    Vector3 _Position;
    Quaternion _Rotation;
    WheelHit Hit;
    Subscription m_OnVehicleReset;
};

// The motorbike wheel: its model spins in place about its local right axis (the bike moves the
// forks that carry it).
class BikeWheel final : public Wheel {
    TG_COMPONENT(BikeWheel)
public:
    BikeWheel() = default;
    BikeWheel(const BikeWheel& o) : Wheel(o) {}

    float CurrentRotateAngle = 0;  // deg about the model's local right axis

    void Update() override;
    // Moves the wheel object and its model by the same local offset, m.
    void MoveObject(Vector3 damageVelocity) override;
};

} // namespace tg
