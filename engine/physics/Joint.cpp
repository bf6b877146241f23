// Joint components: designer values; the world builds and checks the constraints
// (PhysicsJoints.cpp).

#include "engine/physics/Joint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

// Joints hold designer values and enter themselves in PhysicsRegistry on construction, leaving it
// on destruction, so its list matches the live components. Each list change by a constructor also
// raises the registry's version. Reflect passes the values to a Reflector and marks the joint
// dirty, while a handle set from outside ties the joint to a world's constraint. The force and the
// hinge angle are read back through that handle and are zero without one.
TG_REGISTER_COMPONENT(HingeJoint);
TG_REGISTER_COMPONENT(ConfigurableJoint);

void JointLimits::Reflect(Reflector& r) {
    r.Field("min", min);
    r.Field("max", max);
    r.Field("bounciness", bounciness);
}

void SoftJointLimit::Reflect(Reflector& r) {
    r.Field("limit", limit);
    r.Field("bounciness", bounciness);
}

void SoftJointLimitSpring::Reflect(Reflector& r) {
    r.Field("spring", spring);
    r.Field("damper", damper);
}

Joint::Joint() {
    PhysicsRegistry::Get().joints.push_back(this);
    ++PhysicsRegistry::Get().version;
}

// A clone takes the component and its settings only: m_Handle and m_Dirty start at their defaults,
// null and true, so two joints never share one constraint.
Joint::Joint(const Joint& o) : Component(o), JointSettings(o) {
    PhysicsRegistry::Get().joints.push_back(this);
    ++PhysicsRegistry::Get().version;
}

Joint::~Joint() {
    // The derived part is already destroyed here, so RemoveJoint can rely only on what Joint and
    // its bases hold.
    if (m_Handle && m_Handle->world) m_Handle->world->RemoveJoint(*this);
    PhysicsRegistry::Remove(PhysicsRegistry::Get().joints, this);
}

Vector3 Joint::currentForce() const { return m_Handle ? m_Handle->force : Vector3{}; }

void Joint::Reflect(Reflector& r) {
    r.Field("connectedBody", connectedBody);
    r.Field("anchor", anchor);
    r.Field("axis", axis);
    r.Field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    r.Field("connectedAnchor", connectedAnchor);
    r.Field("breakForce", breakForce);
    r.Field("breakTorque", breakTorque);
    r.Field("enableCollision", enableCollision);
    // Set on each pass, even when no value changed, and before a derived Reflect has visited its
    // own fields.
    m_Dirty = true;
}

float HingeJoint::angle() const {
    JointHandle* h = Internal_Handle();
    if (!h || !h->constraint) return 0.0f;
    // The angle is cached in the constraint, so it is refreshed from the bodies' present poses
    // before the read. Bullet gives radians: about 1.571 comes out as 90 degrees.
    h->constraint->calculateTransforms();
    return h->constraint->getAngle(0) * Mathf::Rad2Deg;
}

void HingeJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r.Field("useLimits", useLimits);
    r.Field("limits", limits);
    r.Field("useSpring", useSpring);
    r.Field("spring", spring);
}

void ConfigurableJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    // The order must follow ConfigurableJointMotion (Locked 0, Limited 1, Free 2), and the null
    // entry ends the list.
    static const char* const kMotion[] = {"Locked", "Limited", "Free", nullptr};
    r.Field("secondaryAxis", secondaryAxis);
    r.Field("xMotion", xMotion, kMotion);
    r.Field("yMotion", yMotion, kMotion);
    r.Field("zMotion", zMotion, kMotion);
    r.Field("angularXMotion", angularXMotion, kMotion);
    r.Field("angularYMotion", angularYMotion, kMotion);
    r.Field("angularZMotion", angularZMotion, kMotion);
    r.Field("linearLimit", linearLimit);
    r.Field("linearLimitSpring", linearLimitSpring);
    r.Field("lowAngularXLimit", lowAngularXLimit);
    r.Field("highAngularXLimit", highAngularXLimit);
    r.Field("angularYLimit", angularYLimit);
    r.Field("angularZLimit", angularZLimit);
}

} // namespace tg
