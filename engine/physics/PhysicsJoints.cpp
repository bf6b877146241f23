// Joints on Bullet's six-axis spring constraint. A hinge is the six-axis joint with every linear
// axis and the two angular axes off the hinge locked; limits, bounce and the spring use the same
// per-axis motors.
//
// Joint frame: x = `axis`, y = `secondaryAxis` (a hinge picks any perpendicular), z = x × y, at
// `anchor` on this body. The connected side's frame is placed where this frame is when the joint
// is first built (a hinge's angle is 0 in that pose). A six-axis joint connected to a body instead
// takes the same axes in the connected body's own local space, so its rest pose is the two bodies
// turned alike: a trailer hitched at an angle straightens behind the car.
//
// Frames are kept in the objects' frames and moved into the centre-of-mass frames Bullet uses
// whenever a centre of mass changes.

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

namespace {

btMatrix3x3 BasisFrom(Vector3 x, Vector3 yHint) {
    x = x.Normalized();
    if (x.SqrMagnitude() < 0.5f) x = Vector3::Right();
    Vector3 y = yHint - x * Vector3::Dot(x, yHint);
    if (y.SqrMagnitude() < 1e-6f) {
        Vector3 alt = std::fabs(x.y) < 0.9f ? Vector3::Up() : Vector3::Forward();
        y = alt - x * Vector3::Dot(x, alt);
    }
    y = y.Normalized();
    Vector3 z = Vector3::Cross(x, y);
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

bool Finite(Vector3 v) { return v.IsFinite(); }

} // namespace

void PhysicsWorld::SyncJoints() {
    auto& reg = PhysicsRegistry::Get();
    for (size_t i = 0; i < reg.joints.size(); ++i) {
        Joint* j = reg.joints[i];
        JointHandle* jh = j->Internal_Handle();
        if (jh && jh->world != this) continue;
        bool wanted = j->IsAlive() && InWorldScene(j->gameObject());
        Rigidbody* own = wanted ? j->gameObject().GetComponent<Rigidbody>() : nullptr;
        Rigidbody* other = j->connectedBody.Get();
        wanted = wanted && own && own->Internal_Handle() && own->Internal_Handle()->inWorld;
        if (other && !(other->Internal_Handle() && other->Internal_Handle()->inWorld)) wanted = false;
        if (jh) {
            if (!wanted || jh->a != own->Internal_Handle() || jh->connectedRb != other || j->Internal_Dirty()) {
                RemoveJoint(*j);
                jh = nullptr;
            }
        }
        if (!wanted) continue;
        if (!jh) {
            if (!CreateJoint(*j)) continue;
            jh = j->Internal_Handle();
        }
        UpdateJointFrames(*jh);
        ApplyJointSettings(*jh);
    }
}

bool PhysicsWorld::CreateJoint(Joint& j) {
    Rigidbody* own = j.gameObject().GetComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody.Get();
    if (!Finite(j.anchor) || !Finite(j.axis) || !Finite(j.connectedAnchor)) {
        ReportOnce(&j, "[" + j.gameObject().Name() + "] joint anchor or axis is not finite: the joint is left out");
        return false;
    }
    auto jh = std::make_unique<JointHandle>();
    jh->world = this;
    jh->joint = &j;
    jh->a = own->Internal_Handle();
    jh->b = other ? other->Internal_Handle() : nullptr;
    jh->connectedRb = other;
    Transform& ta = own->transform();
    Vector3 worldAnchor = ta.TransformPoint(j.anchor);
    Vector3 yHint = Vector3::Up();
    auto* cj = dynamic_cast<ConfigurableJoint*>(&j);
    if (cj) yHint = cj->secondaryAxis;
    else yHint = std::fabs(j.axis.Normalized().y) < 0.9f ? Vector3::Up() : Vector3::Forward();
    btMatrix3x3 localBasis = BasisFrom(j.axis, yHint);  // in A's object frame
    btTransform objA = PoseOf(ta);
    btMatrix3x3 worldBasis = objA.getBasis() * localBasis;
    jh->restFrameA = btTransform(localBasis, objA.inverse() * ToBt(worldAnchor));
    Vector3 worldAnchorB = worldAnchor;
    if (other) {
        Transform& tb = other->transform();
        if (!j.autoConfigureConnectedAnchor) worldAnchorB = tb.TransformPoint(j.connectedAnchor);
        else j.connectedAnchor = tb.InverseTransformPoint(worldAnchor);
        btTransform objB = PoseOf(tb);
        btMatrix3x3 basisB = cj ? localBasis : objB.getBasis().transpose() * worldBasis;
        jh->restFrameB = btTransform(basisB, objB.inverse() * ToBt(worldAnchorB));
    } else {
        if (!j.autoConfigureConnectedAnchor) worldAnchorB = j.connectedAnchor;
        else j.connectedAnchor = worldAnchor;
        jh->restFrameB = btTransform(worldBasis, ToBt(worldAnchorB));
    }
    btTransform frameA = jh->a->ObjectToCom().inverse() * jh->restFrameA;
    btTransform frameB = jh->b ? jh->b->ObjectToCom().inverse() * jh->restFrameB : jh->restFrameB;
    btRigidBody& bodyB = jh->b ? *jh->b->body : btTypedConstraint::getFixedBody();
    jh->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*jh->a->body, bodyB, frameA, frameB, RO_XYZ);
    jh->constraint->setJointFeedback(&jh->feedback);
    jh->constraint->enableFeedback(true);
    jh->comVersionA = jh->a->comVersion;
    jh->comVersionB = jh->b ? jh->b->comVersion : 0;
    m_World->addConstraint(jh->constraint.get(), !j.enableCollision);
    jh->a->body->activate(true);
    j.Internal_SetHandle(jh.get());
    j.Internal_SetDirty(false);
    m_Joints.push_back(std::move(jh));
    return true;
}

void PhysicsWorld::UpdateJointFrames(JointHandle& jh) {
    bool aMoved = jh.a->comVersion != jh.comVersionA;
    bool bMoved = jh.b && jh.b->comVersion != jh.comVersionB;
    if (!aMoved && !bMoved) return;
    jh.comVersionA = jh.a->comVersion;
    if (jh.b) jh.comVersionB = jh.b->comVersion;
    btTransform frameA = jh.a->ObjectToCom().inverse() * jh.restFrameA;
    btTransform frameB = jh.b ? jh.b->ObjectToCom().inverse() * jh.restFrameB : jh.restFrameB;
    jh.constraint->setFrames(frameA, frameB);
}

void PhysicsWorld::ApplyJointSettings(JointHandle& jh) {
    btGeneric6DofSpring2Constraint& c = *jh.constraint;
    const float rad = Mathf::Deg2Rad;
    // Locked and hard-limited axes correct most of their drift each step (Bullet's default 0.2
    // lets a swinging arm wander a centimetre off its pivot).
    for (int i = 0; i < 6; ++i) c.setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
    auto lockLinear = [&] {
        c.setLinearLowerLimit(btVector3(0, 0, 0));
        c.setLinearUpperLimit(btVector3(0, 0, 0));
    };
    if (auto* h = dynamic_cast<HingeJoint*>(jh.joint)) {
        lockLinear();
        float lo = h->useLimits ? Mathf::Min(h->limits.min, h->limits.max) * rad : 1.0f;
        float hi = h->useLimits ? Mathf::Max(h->limits.min, h->limits.max) * rad : -1.0f;  // lower > upper: free
        c.setAngularLowerLimit(btVector3(lo, 0, 0));
        c.setAngularUpperLimit(btVector3(hi, 0, 0));
        c.setBounce(3, Mathf::Clamp01(h->limits.bounciness));
        bool spring = h->useSpring && std::isfinite(h->spring.spring) && h->spring.spring > 0;
        c.enableSpring(3, spring);
        if (spring) {
            // Designer units are per degree; Bullet's per radian.
            c.setStiffness(3, h->spring.spring * Mathf::Rad2Deg);
            c.setDamping(3, std::isfinite(h->spring.damper) ? Mathf::Max(0.0f, h->spring.damper) * Mathf::Rad2Deg : 0.0f);
            c.setEquilibriumPoint(3, Mathf::Clamp(h->spring.targetPosition, -179.0f, 179.0f) * rad);
        }
        return;
    }
    auto* cj = dynamic_cast<ConfigurableJoint*>(jh.joint);
    if (!cj) return;
    float L = std::isfinite(cj->linearLimit.limit) ? std::fabs(cj->linearLimit.limit) : 0.0f;
    auto linear = [&](ConfigurableJointMotion m, float& lo, float& hi) {
        if (m == ConfigurableJointMotion::Locked) { lo = 0; hi = 0; }
        else if (m == ConfigurableJointMotion::Limited) { lo = -L; hi = L; }
        else { lo = 1; hi = -1; }
    };
    btVector3 llo, lhi;
    linear(cj->xMotion, llo[0], lhi[0]);
    linear(cj->yMotion, llo[1], lhi[1]);
    linear(cj->zMotion, llo[2], lhi[2]);
    c.setLinearLowerLimit(llo);
    c.setLinearUpperLimit(lhi);
    auto angular = [&](ConfigurableJointMotion m, float lowDeg, float highDeg, float clampDeg, float& lo, float& hi) {
        if (m == ConfigurableJointMotion::Locked) { lo = 0; hi = 0; }
        else if (m == ConfigurableJointMotion::Limited) {
            lowDeg = std::isfinite(lowDeg) ? lowDeg : 0;
            highDeg = std::isfinite(highDeg) ? highDeg : 0;
            lo = Mathf::Clamp(Mathf::Min(lowDeg, highDeg), -clampDeg, clampDeg) * rad;
            hi = Mathf::Clamp(Mathf::Max(lowDeg, highDeg), -clampDeg, clampDeg) * rad;
        } else { lo = 1; hi = -1; }
    };
    btVector3 alo, ahi;
    angular(cj->angularXMotion, cj->lowAngularXLimit.limit, cj->highAngularXLimit.limit, 179.0f, alo[0], ahi[0]);
    // The middle axis of an x-y-z decomposition cannot turn past ±90°.
    angular(cj->angularYMotion, -std::fabs(cj->angularYLimit.limit), std::fabs(cj->angularYLimit.limit), 85.0f, alo[1], ahi[1]);
    angular(cj->angularZMotion, -std::fabs(cj->angularZLimit.limit), std::fabs(cj->angularZLimit.limit), 179.0f, alo[2], ahi[2]);
    if (cj->angularYMotion == ConfigurableJointMotion::Free) { alo[1] = -85.0f * rad; ahi[1] = 85.0f * rad; }
    c.setAngularLowerLimit(alo);
    c.setAngularUpperLimit(ahi);
    for (int i = 0; i < 3; ++i) c.setBounce(i, Mathf::Clamp01(cj->linearLimit.bounciness));
    c.setBounce(3, Mathf::Clamp01(cj->lowAngularXLimit.bounciness));
    c.setBounce(4, Mathf::Clamp01(cj->angularYLimit.bounciness));
    c.setBounce(5, Mathf::Clamp01(cj->angularZLimit.bounciness));
    const SoftJointLimitSpring& s = cj->linearLimitSpring;
    if (std::isfinite(s.spring) && s.spring > 0) {
        // A soft linear limit: spring k and damper d as the stop's error reduction and mixing,
        // erp = h·k / (h·k + d), cfm = 1 / (h·k + d).
        float h = m_LastDt;
        float d = std::isfinite(s.damper) ? Mathf::Max(0.0f, s.damper) : 0.0f;
        float denom = h * s.spring + d;
        for (int i = 0; i < 3; ++i) {
            c.setParam(BT_CONSTRAINT_STOP_ERP, h * s.spring / denom, i);
            c.setParam(BT_CONSTRAINT_STOP_CFM, 1.0f / denom, i);
        }
    }
}

void PhysicsWorld::CheckJoints(float dt) {
    (void)dt;
    for (size_t i = 0; i < m_Joints.size();) {
        JointHandle& jh = *m_Joints[i];
        Vector3 f = FromBt(jh.feedback.m_appliedForceBodyA);
        // Torque about the anchor rather than about A's centre of mass: τ_anchor = τ_com + (com − anchor) × F.
        btTransform frameA = jh.a->body->getWorldTransform() * jh.constraint->getFrameOffsetA();
        btVector3 arm = jh.a->body->getCenterOfMassPosition() - frameA.getOrigin();
        Vector3 t = FromBt(jh.feedback.m_appliedTorqueBodyA + arm.cross(jh.feedback.m_appliedForceBodyA));
        if (!f.IsFinite()) f = {};
        if (!t.IsFinite()) t = {};
        jh.force = f;
        jh.torque = t;
        Joint* j = jh.joint;
        if (f.Magnitude() > j->breakForce || t.Magnitude() > j->breakTorque) {
            m_BrokenJoints.push_back({Ref<GameObject>(&j->gameObject()), j->breakForce});
            RemoveJoint(*j);
            Destroy(j);
            continue;
        }
        ++i;
    }
}

void PhysicsWorld::RemoveJoint(Joint& j) {
    JointHandle* jh = j.Internal_Handle();
    if (!jh || jh->world != this) return;
    if (jh->constraint) m_World->removeConstraint(jh->constraint.get());
    if (jh->a && jh->a->body) jh->a->body->activate(true);
    if (jh->b && jh->b->body) jh->b->body->activate(true);
    j.Internal_SetHandle(nullptr);
    for (auto it = m_Joints.begin(); it != m_Joints.end(); ++it)
        if (it->get() == jh) { m_Joints.erase(it); break; }
}

} // namespace tg
