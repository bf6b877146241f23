// The physics wheel component: designer values, commands and the state the world's wheel solver
// writes back each step (PhysicsWheels.cpp holds the solver; docs/physics.md the model).

#include "engine/physics/WheelCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

// Keeps the component's side of a wheel. Each instance enters the physics registry when
// constructed and leaves it when destroyed, bumping the registry version both times. Ground and
// pose queries read the contact state stored on the component, while sprung mass and body lookup
// go through the handle, which may be null.
TG_REGISTER_COMPONENT(WheelCollider);

void WheelFrictionCurve::Reflect(Reflector& r) {
    r.Field("extremumSlip", extremumSlip);
    r.Field("extremumValue", extremumValue);
    r.Field("asymptoteSlip", asymptoteSlip);
    r.Field("asymptoteValue", asymptoteValue);
    r.Field("stiffness", stiffness);
}

void JointSpring::Reflect(Reflector& r) {
    r.Field("spring", spring);
    r.Field("damper", damper);
    r.Field("targetPosition", targetPosition);
}

WheelCollider::WheelCollider() {
    PhysicsRegistry::Get().wheels.push_back(this);
    ++PhysicsRegistry::Get().version;
}

// Copies only the base and the designer settings: torques, steer, ground stiffness, contact state
// and the handle start at their defaults, so two wheels never share a handle.
WheelCollider::WheelCollider(const WheelCollider& o) : Component(o), WheelColliderSettings(o) {
    PhysicsRegistry::Get().wheels.push_back(this);
    ++PhysicsRegistry::Get().version;
}

WheelCollider::~WheelCollider() {
    if (m_Handle && m_Handle->world) m_Handle->world->RemoveWheel(*this);
    // Remove bumps the version itself, so no increment is needed here.
    PhysicsRegistry::Remove(PhysicsRegistry::Get().wheels, this);
}

void WheelCollider::SetEnabled(bool e) {
    m_Enabled = e;
    // Drops the contact at once, so re-enabling cannot bring back an old one. Compression and rpm
    // keep their last values.
    if (!e) {
        m_Grounded = false;
        m_Hit = WheelHit{};
    }
}

bool WheelCollider::isGrounded() const { return m_Enabled && m_Grounded && IsAlive(); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!isGrounded()) {
        hit = WheelHit{};
        return false;
    }
    hit = m_Hit;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& pos, Quaternion& rot) const {
    const Transform& t = transform();
    Vector3 up = t.up();
    // Centre at full extension, raised by the compression the last step measured.
    pos = t.TransformPoint(center) + up * m_Compression * suspensionDistance;
    // The rightmost rotation applies first: spin about the axle, then steer, then the object's own
    // rotation. Swapping the first two would make the steer axis turn with the spin.
    rot = t.rotation() * Quaternion::AngleAxis(steerAngle, Vector3::Up()) *
          Quaternion::AngleAxis(m_SpinAngle, Vector3::Right());
}

float WheelCollider::sprungMass() const {
    // A share of 0.25 on a 1200 kg body gives 300 kg.
    if (m_Handle && m_Handle->body && m_Handle->body->rb) return m_Handle->share * m_Handle->body->rb->mass();
    return 0.0f;
}

float WheelCollider::suspensionCompression() const { return m_Compression; }

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
    // A NaN or infinite threshold keeps the previous one; step counts are clamped, so 0 becomes 1.
    m_SubstepThreshold = std::isfinite(speedThreshold) ? speedThreshold : m_SubstepThreshold;
    m_StepsBelow = Mathf::Clamp(stepsBelow, 1, 100);
    m_StepsAbove = Mathf::Clamp(stepsAbove, 1, 100);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    if (m_Handle && m_Handle->body) return m_Handle->body->rb;
    return gameObject().GetComponentInParent<Rigidbody>();
}

void WheelCollider::Reflect(Reflector& r) {
    r.Field("center", center);
    r.Field("radius", radius);
    r.Field("mass", mass);
    r.Field("wheelDampingRate", wheelDampingRate);
    r.Field("suspensionDistance", suspensionDistance);
    r.Field("forceAppPointDistance", forceAppPointDistance);
    r.Field("suspensionSpring", suspensionSpring);
    r.Field("forwardFriction", forwardFriction);
    r.Field("sidewaysFriction", sidewaysFriction);
    // Reflected straight into the field, bypassing SetEnabled and its contact reset.
    r.Field("enabled", m_Enabled);
}

} // namespace tg
