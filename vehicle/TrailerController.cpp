#include "vehicle/TrailerController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/Extensions.h"
#include "vehicle/CarController.h"
#include "vehicle/ITowLighting.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(TrailerController);

namespace {
constexpr float kLimitSpring = 10000000.0f;  // N/m: the coupling closes without give
constexpr float kSnapLimit = 0.01f;          // m: below this the coupling distance snaps to 0
constexpr float kSupportSpeed = 1.0f;        // m/s of the support leg
constexpr float kRollingTorque = 1e-7f;      // N·m: keeps the wheels rolling instead of resting

ITowLighting* LightsOf(const Component& c) { return c.GetComponent<ITowLighting>(); }
}  // namespace

ITowLighting* TrailerController::CarLighting() const { return dynamic_cast<ITowLighting*>(m_CarLighting.Get()); }

void ConfigurableJointConfig::Reflect(Reflector& r) {
    static const char* const kMotion[] = {"Locked", "Limited", "Free", nullptr};
    r.Field("Axis", Axis);
    r.Field("XMotion", XMotion, kMotion);
    r.Field("YMotion", YMotion, kMotion);
    r.Field("ZMotion", ZMotion, kMotion);
    r.Field("AngularXMotion", AngularXMotion, kMotion);
    r.Field("AngularYMotion", AngularYMotion, kMotion);
    r.Field("AngularZMotion", AngularZMotion, kMotion);
    r.Field("HighAngularXLimit", HighAngularXLimit);
    r.Field("LowAngularXLimit", LowAngularXLimit);
    r.Field("AngularYLimit", AngularYLimit);
    r.Field("AngularZLimit", AngularZLimit);
    r.Field("BrakeForce", BrakeForce);
    r.Field("BreakTorque", BreakTorque);
}

void TrailerController::Awake() {
    VehicleController::Awake();
    if (!TrailerSupportObject) Debug::LogError("[{0}] trailer without TrailerSupportObject", gameObject().Name());
    SupportTargetPos = DisconnectedSupportPosition;
    m_CarLighting = Ref<Component>(dynamic_cast<Component*>(LightsOf(*this)));
}

void TrailerController::ConnectVehicle(CarController* car) {
    CarController* previous = m_ConnectedToCar.Get();
    m_ConnectedToCar = Ref<CarController>(car);
    ITowLighting* own = CarLighting();
    if (previous) {
        if (ITowLighting* carLights = LightsOf(*previous)) carLights->SetTowedLighting(nullptr);
        if (own) own->SwithOffAllLights();
    }
    m_OnCarReset.Reset();
    if (car) {
        CreateJoint(*car);
        if (ITowLighting* carLights = LightsOf(*car)) {
            carLights->SetTowedLighting(own);
            carLights->ShareStateWithTowed();
        }
        m_OnCarReset = car->ResetVehicleAction.Subscribe([this] { FollowCarReset(); });
    } else if (ConfigurableJoint* joint = m_Joint.Get()) {
        // Gone at once, so that the car pulls no more from this step on.
        Destroy(joint);
        m_Joint = Ref<ConfigurableJoint>();
    }
    SupportTargetPos = car ? ConnectedSupportPosition : DisconnectedSupportPosition;
}

void TrailerController::CreateJoint(CarController& car) {
    if (ConfigurableJoint* old = m_Joint.Get()) Destroy(old);
    Transform* carHitch = car.TrailerConnectorPosition.Get();
    Transform* ownHitch = TrailerConnectorPosition.Get();
    const Vector3 carPoint = carHitch ? carHitch->position() : car.transform().position();
    const Vector3 ownPoint = ownHitch ? ownHitch->position() : transform().position();

    // The joint takes its axes in each body's own frame, so its rest pose is the trailer turned
    // like the car: a trailer hitched at an angle straightens out behind the car as it pulls.
    auto* joint = gameObject().AddComponent<ConfigurableJoint>();
    joint->connectedBody = Ref<Rigidbody>(car.RB());
    joint->autoConfigureConnectedAnchor = false;
    joint->connectedAnchor = car.transform().InverseTransformPoint(carPoint);
    joint->anchor = transform().InverseTransformPoint(ownPoint);
    joint->axis = JointConfig.Axis;
    joint->xMotion = JointConfig.XMotion;
    joint->yMotion = JointConfig.YMotion;
    joint->zMotion = JointConfig.ZMotion;
    joint->angularXMotion = JointConfig.AngularXMotion;
    joint->angularYMotion = JointConfig.AngularYMotion;
    joint->angularZMotion = JointConfig.AngularZMotion;
    joint->highAngularXLimit.limit = JointConfig.HighAngularXLimit;
    joint->lowAngularXLimit.limit = JointConfig.LowAngularXLimit;
    joint->angularYLimit.limit = JointConfig.AngularYLimit;
    joint->angularZLimit.limit = JointConfig.AngularZLimit;
    joint->linearLimit.limit = Vector3::Distance(carPoint, ownPoint);
    joint->linearLimitSpring.spring = kLimitSpring;
    joint->linearLimitSpring.damper = 0;
    joint->breakForce = JointConfig.BrakeForce;
    joint->breakTorque = JointConfig.BreakTorque;
    joint->enableCollision = false;
    m_Joint = Ref<ConfigurableJoint>(joint);
}

void TrailerController::FollowCarReset() {
    // The car was put back on its wheels 2 m up: the trailer goes with it, straight behind and
    // at rest, instead of being torn off its joint by the jump.
    CarController* car = m_ConnectedToCar.Get();
    if (!car) return;
    Transform* carHitch = car->TrailerConnectorPosition.Get();
    Transform* ownHitch = TrailerConnectorPosition.Get();
    const Vector3 carPoint = carHitch ? carHitch->position() : car->transform().position();
    const Vector3 ownLocal = ownHitch ? transform().InverseTransformPoint(ownHitch->position()) : Vector3::Zero();
    const Quaternion rotation = car->transform().rotation();
    transform().SetPositionAndRotation(carPoint - rotation * Vector3::Scale(ownLocal, transform().lossyScale()), rotation);
    if (Rigidbody* rb = RB()) {
        rb->SetVelocity(Vector3::Zero());
        rb->SetAngularVelocity(Vector3::Zero());
    }
    if (ConfigurableJoint* joint = m_Joint.Get()) joint->linearLimit.limit = 0;
    SafeInvoke(ResetVehicleAction);
}

void TrailerController::FixedUpdate() {
    VehicleController::FixedUpdate();
    const float dt = Time::fixedDeltaTime();

    if (GameObject* leg = TrailerSupportObject.Get()) {
        Transform& t = leg->transform();
        if (t.localPosition() != SupportTargetPos)
            t.SetLocalPosition(Vector3::MoveTowards(t.localPosition(), SupportTargetPos, kSupportSpeed * dt));
    }

    ConfigurableJoint* joint = m_Joint.Get();
    CarController* car = m_ConnectedToCar.Get();
    if (car && (!joint || !car->gameObject().activeInHierarchy())) {
        // The physics broke the joint, or the car was taken out of play (the player switched
        // cars): a normal unhitch, through the car when it still counts this trailer as its own.
        // A joint left to a car that comes back elsewhere would snap the trailer to it.
        if (car->ConnectedTrailer.Get() == this) car->TryConnectDisconnectTrailer();
        else ConnectVehicle(nullptr);
        car = m_ConnectedToCar.Get();
        joint = m_Joint.Get();
    } else if (joint && !m_ConnectedToCar) {
        // The car is gone: stand on the leg again, lamps off.
        Destroy(joint);
        m_Joint = Ref<ConfigurableJoint>();
        joint = nullptr;
        SupportTargetPos = DisconnectedSupportPosition;
        m_OnCarReset.Reset();
        if (ITowLighting* own = CarLighting()) own->SwithOffAllLights();
    }

    float torque = 0;
    float brake = 0;
    if (joint && joint->linearLimit.limit > 0) {
        const float limit = joint->linearLimit.limit;
        joint->linearLimit.limit = limit < kSnapLimit ? 0.0f : Mathf::Lerp(limit, 0.0f, ConnectSpeed * dt);
        torque = kRollingTorque;
    } else if (car) {
        brake = car->CurrentBrake;
        torque = car->CurrentGear() == 0 ? 0.0f : kRollingTorque;
    }
    for (Ref<Wheel>& w : Wheels) {
        if (Wheel* wheel = w.Get()) {
            wheel->SetMotorTorque(torque, true);
            wheel->SetBrakeTorque(brake);
        }
    }
}

void TrailerController::Reflect(Reflector& r) {
    VehicleController::Reflect(r);
    r.Field("TrailerConnectorPosition", TrailerConnectorPosition);
    r.Field("TrailerSupportObject", TrailerSupportObject);
    r.Field("ConnectedSupportPosition", ConnectedSupportPosition);
    r.Field("DisconnectedSupportPosition", DisconnectedSupportPosition);
    r.Field("ConnectSpeed", ConnectSpeed);
    r.Field("JointConfig", JointConfig);
}

} // namespace tg
