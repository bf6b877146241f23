#pragma once
// The drivetrain of every car (and, through the bike, of every motorbike). It reads six control
// values from its control source, runs an engine that follows the driven wheels through the
// current gear (fuel cut with backfires, turbo, boost reserve), turns engine torque into motor
// torque on the driven wheels through the gearbox, brakes, and steers with drift and stability
// assists.
//
// Physics-step order: vehicle base (speed, drift angle), engine (CarEngine.cpp), gearbox
// (CarGearbox.cpp), brakes and steering (CarSteering.cpp), then the steering-wheel model.
//
// Control: `CarControl()` is the source (the player's input or an AI driver). Without one, or
// with BlockControl set, the car behaves as if every control value were zero or false.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/common/ControlSeat.h"
#include "game/common/ICarControl.h"
#include "vehicle/EngineConfig.h"
#include "vehicle/GearboxConfig.h"
#include "vehicle/SteerConfig.h"
#include "vehicle/VehicleController.h"

namespace tg {

class Collider;
class DamageableObject;
class TrailerController;
class Transform;
class Wheel;

// What a designer sets on a CarController: content fills it, a clone copies it; live state
// stays in the component.
struct CarControllerSettings {
    EngineConfig Engine;
    GearboxConfig Gearbox;
    SteerConfig Steer;
    Ref<DamageableObject> EngineDamageableObject;  // optional engine part; its health scales the throttle
    Ref<Transform> SteerWheel;                      // optional cockpit steering-wheel model
    float SteerWheelMaxAngle = 0;                   // deg, its rotation at full steer
    int TrailerConnectorMask = 0;                   // layers of trailers' hitch trigger volumes
    Ref<Transform> TrailerConnectorPosition;        // the car's hitch point
};

class CarController : public VehicleController, public CarControllerSettings {
    TG_COMPONENT(CarController)
public:
    CarController() = default;
    // Clones copy the designer values only; run-time state and event subscribers start fresh.
    CarController(const CarController& o) : VehicleController(o), CarControllerSettings(o) {}

    // ---- control ----
    // The control source (null once a source component is destroyed). When nothing set one
    // before creation, the car takes the first ICarControl component on its own object.
    ICarControl* CarControl() const { return m_Seat.Holder(); }
    // Puts a source in the seat whoever holds it (set-up of tests and tools); the game's writers
    // take the seat by their claim (ControlSeat.h).
    void SetCarControl(ICarControl* control) { m_Seat.Assign(control); }
    // Who drives this car, and the rule for who may take it from whom.
    ControlSeat& Seat() { return m_Seat; }
    // The car's own source: the first ICarControl component on its object (null when none).
    ICarControl* OwnControl() const;
    // While true the car ignores its control source.
    bool BlockControl = false;

    // ---- engine state ----
    float EngineRPM = 0;            // rpm
    float TargetRPM = 0;            // rpm the engine is moving towards
    float EngineLoad = 0;           // -1 … 1, how hard the engine works (sound, smoke)
    float MaxMotorTorque = 0;       // N·m per driven wheel: Engine.MaxMotorTorque / driven wheels
    float CutOffTimer = 0;          // s left in the current fuel cut
    bool InCutOff = false;
    float CurrentAcceleration = 0;  // throttle 0 … 1 after the engine-health factor
    float CurrentBrake = 0;         // brake input 0 … 1
    float CurrentTurbo = 0;         // boost pressure 0 … 1
    float BoostAmount = 0;          // s left in the boost reserve
    bool InBoost = false;           // boost used this step
    Action<> BackFireAction;        // a backfire happened

    float MaxRPM() const { return Engine.MaxRPM; }
    float MinRPM() const { return Engine.MinRPM; }
    // The engine part's health fraction 0 … 1, or 1 without an engine part.
    float EngineHealth() const;
    // A control source exists, its HandBrake is on and control is not blocked.
    bool InHandBrake() const;
    // The source's Horizontal, or 0 without a source or while blocked.
    float HorizontalControl() const;
    // Torque factor: torque curve at EngineRPM/1000 × turbo share × boost share.
    float CurrentMotorTorque() const;

    void PlayBackfireWithProbability();
    // Raises BackFireAction when a uniform draw from 0 … 1 is <= probability.
    void PlayBackfireWithProbability(float probability);

    // ---- gearbox state ----
    // -1 reverse, 0 neutral, 1 … n forward.
    int CurrentGear() const { return _CurrentGear; }
    int CurrentGearIndex() const { return _CurrentGear + 1; }  // index into AllGearsRatio
    bool InChangeGear() const { return ChangeGearTimer > 0; }
    float ChangeGearTimer = 0;               // s left in the current shift
    // Overall ratio per gear index: [0] reverse (negative), [1] neutral (0), [2 + i] gear i + 1.
    std::vector<float> AllGearsRatio;
    std::vector<Ref<Wheel>> DriveWheels;     // driven wheels, in Wheels order
    Action<int> OnChangeGearAction;          // the new gear, on every change
    // Up one gear with the shift time and a possible backfire; nothing while shifting or in top.
    void NextGear();
    // Down one gear (neutral goes to reverse) with the shift time; nothing while shifting or in reverse.
    void PrevGear();

    // ---- steering state ----
    std::vector<Ref<Wheel>> SteeringWheels;  // wheels with a non-zero SteerPercent, in Wheels order
    float CurrentSteerAngle = 0;             // deg given to the steering wheels, positive right
    float PrevSteerAngle = 0;                // deg, before the last change
    float SteerWheelStartXAngle = 0;         // deg, the steering-wheel model's tilt on creation

    // ---- trailer hitch ----
    bool CanConnectTrailer = false;          // a trailer's tow eye is within the hitch's reach
    Ref<TrailerController> NearestTrailer;   // the free trailer nearest the hitch among those in reach
    Ref<TrailerController> ConnectedTrailer;
    Action<> OnConnectTrailer;               // after every hitch or unhitch
    // Unhitches the hitched trailer, or hitches the nearest one in reach; nothing without either.
    virtual void TryConnectDisconnectTrailer();

    // Base reset, then the engine idles and the gear goes to neutral.
    void ResetVehicle() override;

    void Awake() override;
    void FixedUpdate() override;
    // A collider on a layer of TrailerConnectorMask coming into or leaving the hitch's trigger
    // volume puts its trailer within reach or out of it.
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Reflect(Reflector& r) override;

protected:
    // Sets the gear; raises OnChangeGearAction when it differs.
    void SetCurrentGear(int gear);

    void SetupGearbox();
    void SetupEngine();
    void SetupSteering();
    void FixedUpdateEngine();
    void FixedUpdateTransmition();
    // 1 while reversing below MaxReverseSpeed, fading to 0 at it.
    float ReverseDriveShare() const;
    void FixedUpdateBrakes();
    void FixedUpdateSteering();
    void HelpAngularVelocity();
    void UpdateSteerWheel();

    int _CurrentGear = 0;

private:
    // NearestTrailer := the nearest free trailer among those in reach; CanConnectTrailer := any
    // collider of the mask is in reach.
    void PickNearestTrailer();

    ControlSeat m_Seat;
    // The mask's colliders inside the hitch volume, each with its trailer (null when it has none).
    struct TrailerInReach {
        Ref<Collider> collider;
        Ref<TrailerController> trailer;
    };
    std::vector<TrailerInReach> m_TrailersInReach;
};

} // namespace tg
