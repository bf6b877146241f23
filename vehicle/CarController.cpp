// The car's frame: creation order, physics-step order, control source and reset. The engine,
// gearbox and steering steps are in CarEngine.cpp, CarGearbox.cpp and CarSteering.cpp.

#include "vehicle/CarController.h"

#include "damage/DamageableObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/Extensions.h"
#include "vehicle/TrailerController.h"
#include "vehicle/Wheel.h"

namespace tg {

// Hooks the car's own steps onto the base vehicle's callbacks and keeps track of the trailers that
// can be hitched. The trigger callbacks maintain m_TrailersInReach, PickNearestTrailer derives
// CanConnectTrailer and NearestTrailer from it, and TryConnectDisconnectTrailer turns that choice
// into ConnectedTrailer and informs the trailer. In each override the base call comes first, so
// the car's steps work on what the base has already updated.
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
    // Going through the setter rather than writing _CurrentGear lets OnChangeGearAction listeners
    // hear of the drop to neutral.
    SetCurrentGear(0);
}

void CarController::OnTriggerEnter(Collider& other) {
    if (!LayerInMask(TrailerConnectorMask, other.gameObject().layer())) return;
    Rigidbody* body = other.attachedRigidbody();
    if (!body) return;
    // One tow eye may touch the volume through more than one pair; count it once.
    for (const TrailerInReach& t : m_TrailersInReach)
        if (t.collider.Get() == &other) return;
    // A body without a TrailerController is stored too, with a null trailer: it counts for
    // CanConnectTrailer but can never become NearestTrailer.
    m_TrailersInReach.push_back({Ref<Collider>(&other), Ref<TrailerController>(body->GetComponent<TrailerController>())});
    PickNearestTrailer();
}

void CarController::OnTriggerExit(Collider& other) {
    if (!LayerInMask(TrailerConnectorMask, other.gameObject().layer())) return;
    // Entries whose collider is gone are dropped as well, since they could never match the one
    // leaving.
    std::erase_if(m_TrailersInReach, [&](const TrailerInReach& t) { return !t.collider || t.collider.Get() == &other; });
    // While a trailer is hitched, its eye leaving the volume (a jolt, a ramp) changes nothing.
    if (ConnectedTrailer) return;
    PickNearestTrailer();
}

// Rebuilds both results from scratch, so it can be called at any time; with an empty list they
// become false and null.
void CarController::PickNearestTrailer() {
    std::erase_if(m_TrailersInReach, [](const TrailerInReach& t) { return !t.collider; });
    CanConnectTrailer = !m_TrailersInReach.empty();
    const Transform* hitch = TrailerConnectorPosition.Get();
    const Vector3 hitchPoint = hitch ? hitch->position() : transform().position();
    TrailerController* nearest = nullptr;
    float nearestSqr = 0;
    for (const TrailerInReach& t : m_TrailersInReach) {
        TrailerController* trailer = t.trailer.Get();
        // A trailer hitched to another car is not free to take.
        if (!trailer || (trailer->ConnectedToCar() && trailer->ConnectedToCar() != this)) continue;
        const Transform* eye = trailer->TrailerConnectorPosition.Get();
        const float sqr = ((eye ? eye->position() : trailer->transform().position()) - hitchPoint).SqrMagnitude();
        // The first candidate is taken whatever its distance, as nearestSqr starts at 0. After
        // that only a strictly smaller value wins: with squared distances 4, 2.25 and 2.25 the
        // second trailer is kept.
        if (!nearest || sqr < nearestSqr) {
            nearest = trailer;
            nearestSqr = sqr;
        }
    }
    NearestTrailer = Ref<TrailerController>(nearest);
}

void CarController::TryConnectDisconnectTrailer() {
    // The trailers may have moved since the last enter or exit, so the choice is made again from
    // present positions.
    if (!ConnectedTrailer) PickNearestTrailer();
    if (!ConnectedTrailer && !NearestTrailer) return;
    if (TrailerController* hitched = ConnectedTrailer.Get()) {
        // The field changes before the trailer is told, so code run by ConnectVehicle already sees
        // the new state; hitching keeps the same order.
        ConnectedTrailer = Ref<TrailerController>();
        hitched->ConnectVehicle(nullptr);
    } else {
        ConnectedTrailer = NearestTrailer;
        NearestTrailer->ConnectVehicle(this);
    }
    SafeInvoke(OnConnectTrailer);
}

// The strings are separate from the C++ names, so renaming a member does not change the name it is
// registered under.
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
