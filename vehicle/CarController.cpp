// The car's frame: creation order, physics-step order, control source and reset. The engine,
// gearbox and steering steps are in CarEngine.cpp, CarGearbox.cpp and CarSteering.cpp.

#include "vehicle/CarController.h"

#include "damage/DamageableObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "game/common/Extensions.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(CarController);

ICarControl* CarController::OwnControl() const { return GetComponent<ICarControl>(); }

void CarController::Awake() {
    VehicleController::Awake();
    if (ICarControl* own = OwnControl()) m_Seat.Take(own, ControlClaim::Own);
    SetupGearbox();
    SetupEngine();
    SetupSteering();
}

void CarController::FixedUpdate() {
    VehicleController::FixedUpdate();
    FixedUpdateEngine();
    FixedUpdateTransmition();
    FixedUpdateBrakes();
    FixedUpdateSteering();
    UpdateSteerWheel();
}

void CarController::ResetVehicle() {
    VehicleController::ResetVehicle();
    EngineRPM = MinRPM();
    SetCurrentGear(0);
}

void CarController::TryConnectDisconnectTrailer() {
    // Hitching needs a trailer within reach or one hitched; the trailer component's trigger
    // volume is what puts one within reach.
    if (!ConnectedTrailer && !NearestTrailer) return;
}

void CarController::Reflect(Reflector& r) {
    VehicleController::Reflect(r);
    r.Field("Engine", Engine);
    r.Field("Gearbox", Gearbox);
    r.Field("Steer", Steer);
    r.Field("EngineDamageableObject", EngineDamageableObject);
    r.Field("SteerWheel", SteerWheel);
    r.Field("SteerWheelMaxAngle", SteerWheelMaxAngle);
    r.Field("TrailerConnectorMask", TrailerConnectorMask);
    r.Field("TrailerConnectorPosition", TrailerConnectorPosition);
    r.Method("NextGear", [this] { NextGear(); });
    r.Method("PrevGear", [this] { PrevGear(); });
    r.Method("TryConnectDisconnectTrailer", [this] { TryConnectDisconnectTrailer(); });
}

} // namespace tg
