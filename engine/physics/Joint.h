#pragma once
// Joints from this object's body to another body (or the world when none). Anchors are in the
// bodies' local space. A joint above its break force or torque is removed, and the components of
// its object get OnJointBreak.

#include "engine/core/Component.h"
#include "engine/physics/WheelCollider.h"  // JointSpring

namespace tg {

class Rigidbody;
struct JointHandle;

struct JointLimits {
    float min = 0;          // degrees
    float max = 0;          // degrees
    float bounciness = 0;   // 0 … 1
    void Reflect(Reflector& r);
};

// What a designer sets on every joint (each kind adds its own limits and drives): content fills
// it, a clone copies it; the joint's handle stays in the component.
struct JointSettings {
    static constexpr float Mathf_Infinity() { return 3.4e38f; }

    Ref<Rigidbody> connectedBody;            // null: the world
    Vector3 anchor;                          // local to this body
    Vector3 axis = Vector3::Right();         // local to this body
    bool autoConfigureConnectedAnchor = true;
    Vector3 connectedAnchor;                 // local to the connected body (world when none)
    float breakForce = Mathf_Infinity();     // N
    float breakTorque = Mathf_Infinity();    // N·m
    bool enableCollision = false;            // between the joined bodies
};

class Joint : public Component, public JointSettings {
public:
    Joint();
    Joint(const Joint& o);
    ~Joint() override;

    Vector3 currentForce() const;            // last step's reaction force, N

    void Reflect(Reflector& r) override;

    JointHandle* Internal_Handle() const { return m_Handle; }
    void Internal_SetHandle(JointHandle* h) { m_Handle = h; }
    bool Internal_Dirty() const { return m_Dirty; }
    void Internal_SetDirty(bool d) { m_Dirty = d; }

    static constexpr float Mathf_Infinity() { return 3.4e38f; }

protected:
    JointHandle* m_Handle = nullptr;
    bool m_Dirty = true;
};

class HingeJoint final : public Joint {
    TG_COMPONENT(HingeJoint)
public:
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring;                       // targetPosition in degrees
    float angle() const;                      // degrees from the rest pose
    void Reflect(Reflector& r) override;
};

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

struct SoftJointLimit {
    float limit = 0;        // degrees (angular) or metres (linear)
    float bounciness = 0;
    void Reflect(Reflector& r);
};

struct SoftJointLimitSpring {
    float spring = 0;       // 0: a hard limit
    float damper = 0;
    void Reflect(Reflector& r);
};

// Six-axis joint; `axis` is the primary (x) axis, `secondaryAxis` the y axis of the joint frame.
class ConfigurableJoint final : public Joint {
    TG_COMPONENT(ConfigurableJoint)
public:
    Vector3 secondaryAxis = Vector3::Up();
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;
    SoftJointLimitSpring linearLimitSpring;
    SoftJointLimit lowAngularXLimit;
    SoftJointLimit highAngularXLimit;
    SoftJointLimit angularYLimit;
    SoftJointLimit angularZLimit;
    void Reflect(Reflector& r) override;
};

} // namespace tg
