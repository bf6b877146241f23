// Rigid body component: designer values live here; while the body is in a world, the Bullet body
// holds the live state (pose, velocities) and every setter writes through to it.

#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

TG_REGISTER_COMPONENT(Rigidbody);

namespace {
// A handle can exist while its Bullet body is not yet built or is out of the world, so callers get
// null unless all three conditions hold.
btRigidBody* Live(BodyHandle* h) { return (h && h->body && h->inWorld) ? h->body.get() : nullptr; }
// May run a whole world Sync when the component has no handle yet. During a step EnsureBody
// refuses to do that, so callers must cope with null.
btRigidBody* Ensure(Rigidbody& rb) {
    if (BodyHandle* h = rb.Internal_Handle()) return Live(h);
    if (PhysicsWorld* w = PhysicsWorld::Current()) return Live(w->EnsureBody(rb));
    return nullptr;
}
} // namespace

Rigidbody::Rigidbody() {
    PhysicsRegistry::Get().bodies.push_back(this);
    ++PhysicsRegistry::Get().version;
}

// Only the designer settings are copied. The clone starts with no handle, zero pending velocities
// and its own unreported error flag, and the version bump lets the next query notice it.
Rigidbody::Rigidbody(const Rigidbody& o) : Component(o), RigidbodySettings(o) {
    PhysicsRegistry::Get().bodies.push_back(this);
    ++PhysicsRegistry::Get().version;
}

Rigidbody::~Rigidbody() {
    // The handle is already null if the world died first, because its destructor cuts every
    // handle.
    if (m_Handle && m_Handle->world) m_Handle->world->RemoveBody(*this, false);
    PhysicsRegistry::Remove(PhysicsRegistry::Get().bodies, this);
}

// Returns true when the caller must give up. One flag covers every kind of value, so after a
// refused velocity a refused force on the same component is silent.
bool Rigidbody::RefuseNonFinite(Vector3 v, const char* what) {
    if (v.IsFinite()) return false;
    if (!m_ReportedNonFinite) {
        m_ReportedNonFinite = true;
        Debug::LogError("[{0}] Rigidbody refused a {1} that is not finite", gameObject().Name(), what);
    }
    return true;
}

void Rigidbody::SetMass(float kg) {
    m_Mass = kg;
    if (m_Handle && m_Handle->world) m_Handle->world->ApplyMassProperties(*m_Handle);
}

void Rigidbody::SetDrag(float d) {
    // NaN would slip into the clamp below, so it is dropped here and the old drag stays. A
    // negative value becomes 0: -2 is stored as 0.
    if (!std::isfinite(d)) return;
    m_Drag = Mathf::Max(0.0f, d);
    if (m_Handle && m_Handle->world) m_Handle->world->ApplyBodyFlags(*m_Handle);
}

void Rigidbody::SetAngularDrag(float d) {
    if (!std::isfinite(d)) return;
    m_AngularDrag = Mathf::Max(0.0f, d);
    if (m_Handle && m_Handle->world) m_Handle->world->ApplyBodyFlags(*m_Handle);
}

void Rigidbody::SetIsKinematic(bool k) {
    // Setting the same value again must not redo the mass properties.
    if (m_IsKinematic == k) return;
    m_IsKinematic = k;
    if (m_Handle && m_Handle->world) m_Handle->world->ApplyMassProperties(*m_Handle);
}

void Rigidbody::SetUseGravity(bool g) {
    m_UseGravity = g;
    if (m_Handle && m_Handle->world) m_Handle->world->ApplyBodyFlags(*m_Handle);
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
    if (RefuseNonFinite(local, "centre of mass")) return;
    m_CenterOfMass = local;
    // Set even for (0, 0, 0), so an explicit centre at the object's origin is told apart from one
    // never chosen.
    m_CenterOfMassSet = true;
    if (m_Handle && m_Handle->world) m_Handle->world->ApplyCenterOfMass(*m_Handle, local);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    // Bullet keeps the body frame at the centre of mass, so its origin is already the answer.
    if (btRigidBody* b = Live(m_Handle)) return FromBt(b->getCenterOfMassPosition());
    return transform().TransformPoint(m_CenterOfMass);
}

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = Live(m_Handle)) return FromBt(b->getLinearVelocity());
    return m_PendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (RefuseNonFinite(v, "velocity")) return;
    // Stored before Ensure, so velocity() still answers with it when no live body can be had.
    m_PendingVelocity = v;
    if (btRigidBody* b = Ensure(*this)) {
        b->setLinearVelocity(ToBt(v));
        // Bullet does not wake a sleeping body when its velocity is written, so a non-zero one
        // must do it. Zero leaves a sleeper asleep.
        if (v.SqrMagnitude() > 0) b->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = Live(m_Handle)) return FromBt(b->getAngularVelocity());
    return m_PendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (RefuseNonFinite(w, "angular velocity")) return;
    m_PendingAngularVelocity = w;
    if (btRigidBody* b = Ensure(*this)) {
        b->setAngularVelocity(ToBt(w));
        if (w.SqrMagnitude() > 0) b->activate(true);
    }
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    // Despite its name, the Bullet call takes a world-oriented offset from the centre of mass. The
    // result is v + w × r: at rest with w = (0, 2, 0) and r = (1, 0, 0), the point moves at (0, 0,
    // -2).
    if (btRigidBody* b = Live(m_Handle))
        return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
    return m_PendingVelocity + Vector3::Cross(m_PendingAngularVelocity, worldPoint - worldCenterOfMass());
}

Vector3 Rigidbody::GetPointVelocityBeforeStep(Vector3 worldPoint) const {
    btRigidBody* b = Live(m_Handle);
    // Step saves the two velocities after its sync and just before Bullet runs, so until the first
    // step there is nothing saved to use.
    if (!b || !m_Handle->stepped) return GetPointVelocity(worldPoint);
    return FromBt(m_Handle->preVelocity + m_Handle->preAngular.cross(ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

// Without a live body the push is lost: unlike velocities, forces are not kept as pending.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (RefuseNonFinite(f, "force")) return;
    btRigidBody* b = Ensure(*this);
    if (!b || m_IsKinematic) return;
    btVector3 v = ToBt(f);
    // Bullet stores the inverse mass. An immovable body has 0 there, and the guard turns that into
    // m = 0 instead of a division by zero.
    float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
    switch (mode) {
    // Forces gather until the next step integrates them, while impulses change velocity at once.
    // On a 2 kg body an impulse of 6 adds 3 m/s, but a velocity change of 6 adds 6.
    case ForceMode::Force: b->applyCentralForce(v); break;
    case ForceMode::Acceleration: b->applyCentralForce(v * m); break;
    case ForceMode::Impulse: b->applyCentralImpulse(v); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + v); break;
    }
    // A sleeping body would not integrate the push. Even a zero force wakes it, unlike a zero
    // velocity.
    b->activate(true);
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (RefuseNonFinite(t, "torque")) return;
    btRigidBody* b = Ensure(*this);
    if (!b || m_IsKinematic) return;
    btVector3 v = ToBt(t);
    switch (mode) {
    case ForceMode::Force: b->applyTorque(v); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(v); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
        // Mass-independent: scale by the inertia so the change in angular velocity is `t`.
        btVector3 local = b->getWorldTransform().getBasis().transpose() * v;
        // The inverse inertia is diagonal only in the body's own axes, hence the turn to local and
        // back. With a local x of 3 and an inverse inertia of 0.5, the torque is 6, which Bullet
        // multiplies by 0.5 to give 3 again. An axis with inverse 0 cannot turn and gets 0.
        btVector3 invI = b->getInvInertiaDiagLocal();
        btVector3 scaled(invI.x() > 0 ? local.x() / invI.x() : 0, invI.y() > 0 ? local.y() / invI.y() : 0,
                         invI.z() > 0 ? local.z() / invI.z() : 0);
        btVector3 world = b->getWorldTransform().getBasis() * scaled;
        if (mode == ForceMode::Acceleration) b->applyTorque(world);
        else b->applyTorqueImpulse(world);
        break;
    }
    }
    b->activate(true);
}

void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode) {
    if (RefuseNonFinite(f, "force") || RefuseNonFinite(worldPoint, "force position")) return;
    btRigidBody* b = Ensure(*this);
    if (!b || m_IsKinematic) return;
    btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
    btVector3 v = ToBt(f);
    float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
    switch (mode) {
    case ForceMode::Force: b->applyForce(v, rel); break;
    case ForceMode::Acceleration: b->applyForce(v * m, rel); break;
    case ForceMode::Impulse: b->applyImpulse(v, rel); break;
    // Goes through an impulse, not a direct velocity write, because the offset must also add spin.
    // The centre still gains exactly f: for 2 kg and f = 3 the impulse is 6, and 6 / 2 = 3.
    case ForceMode::VelocityChange: b->applyImpulse(v * m, rel); break;
    }
    b->activate(true);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (RefuseNonFinite(p, "position")) return;
    if (!Ensure(*this) || !m_Handle) { transform().SetPosition(p); return; }
    // A non-kinematic body is moved at once through its object, whose pose is the authority.
    if (!m_IsKinematic) {
        transform().SetPosition(p);
        return;
    }
    // The target holds a full pose, so the first call since the last target fills in the present
    // rotation. Later calls before the step replace only the position.
    if (!m_Handle->hasKinematicTarget) m_Handle->kinematicRot = transform().rotation();
    m_Handle->hasKinematicTarget = true;
    m_Handle->kinematicPos = p;
}

// While the object is drawn between steps, the body is still where the last step left it.
Vector3 Rigidbody::position() const {
    return m_Handle && m_Handle->shownBetween ? m_Handle->lastPos : transform().position();
}
Quaternion Rigidbody::rotation() const {
    return m_Handle && m_Handle->shownBetween ? m_Handle->lastRot : transform().rotation();
}

bool Rigidbody::IsSleeping() const {
    if (btRigidBody* b = Live(m_Handle)) return b->getActivationState() == ISLAND_SLEEPING;
    return false;
}

void Rigidbody::Sleep() {
    if (btRigidBody* b = Ensure(*this)) {
        if (!m_Handle->wheels.empty()) return;  // wheeled bodies stay awake (see PhysicsWorld)
        // velocity() reads the live body, so without this a sleeping body would report its old
        // motion.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::Reflect(Reflector& r) {
    r.Field("mass", m_Mass);
    r.Field("drag", m_Drag);
    r.Field("angularDrag", m_AngularDrag);
    r.Field("isKinematic", m_IsKinematic);
    r.Field("useGravity", m_UseGravity);
    // Names follow the enum's order, and the null ends the list.
    static const char* const kInterp[] = {"None", "Interpolate", nullptr};
    r.Field("interpolation", m_Interpolation, kInterp);
    bool wasSet = m_CenterOfMassSet;
    Vector3 before = m_CenterOfMass;
    r.Field("centerOfMass", m_CenterOfMass);
    // A centre that changes during this call counts as explicit even without the flag field. One
    // equal to the old value cannot be noticed this way, so the flag is a field of its own.
    if (!wasSet && m_CenterOfMass != before) m_CenterOfMassSet = true;
    r.Field("centerOfMassSet", m_CenterOfMassSet);
}

} // namespace tg
