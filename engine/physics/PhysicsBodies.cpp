// Rigid bodies in the Bullet world: creating, moving (kinematic targets, teleports), mass, centre
// of mass, flags, and removal.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

namespace {

// Masses a body may have, kg. Outside them the world's inverse mass and inertia stop being
// numbers (a speck of 1e-38 kg has an inverse inertia beyond any float) and every speed read from
// the body turns into not-a-number.
constexpr float kMinMass = 1e-7f, kMaxMass = 1e9f;

// Both ends are allowed, and NaN or infinity fails. Kinematic bodies are not held to this, as they
// are given mass zero in Bullet.
bool MassUsable(float m) { return std::isfinite(m) && m >= kMinMass && m <= kMaxMass; }

std::string Kilograms(float m) {
    char buf[32];
    // The %g form keeps tiny masses readable: 1e-38 prints as such, where fixed decimals would
    // show zero.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(m));
    return buf;
}

// Converts a drag rate (v ← v / (1 + drag·dt) per step) into Bullet's damping ((1 − d)^dt).
float BulletDamping(float drag, float dt) {
    // Written as a negated test so that NaN, like zero or negative drag, gives no damping.
    if (!(drag > 0)) return 0.0f;
    float perStep = 1.0f / (1.0f + drag * dt);
    // Solves (1 − d)^dt = perStep for d. With drag 1 and dt 0.02, perStep is 0.98039, its 50th
    // power is about 0.371, and d is about 0.629. The result holds for that step length only, and
    // dt must be above zero.
    return Mathf::Clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}


} // namespace

// Brings each registered Rigidbody and its BodyHandle into line: unwanted bodies are removed,
// missing ones built, and moved ones placed. Comparing the transform's version with writtenVersion
// tells the world's own writes from moves made by other code.
void PhysicsWorld::SyncBodies() {
    auto& reg = PhysicsRegistry::Get();
    for (size_t i = 0; i < reg.bodies.size(); ++i) {
        Rigidbody* rb = reg.bodies[i];
        BodyHandle* h = rb->Internal_Handle();
        // A body held by another world is left to it; one with no handle may be taken up here.
        if (h && h->world != this) continue;
        bool alive = rb->IsAlive() && InWorldScene(rb->gameObject());
        bool massOk = rb->isKinematic() || MassUsable(rb->mass());
        if (alive && !massOk)
            ReportOnce(rb, "[" + rb->gameObject().Name() + "] Rigidbody mass " + Kilograms(rb->mass()) +
                               " kg is not between 1e-07 and 1e+09: the body is left out of the simulation");
        bool wanted = alive && massOk;
        if (!wanted) {
            // RemoveBody saves the velocities in the component, so a body that becomes usable
            // again goes on at the speed it had.
            if (h) RemoveBody(*rb, true);
            continue;
        }
        if (!h) {
            auto nh = std::make_unique<BodyHandle>();
            h = nh.get();
            h->world = this;
            h->rb = rb;
            h->tag.kind = ObjectTag::Body;
            h->tag.body = h;
            h->empty = std::make_unique<btEmptyShape>();
            btRigidBody::btRigidBodyConstructionInfo info(rb->mass(), nullptr, h->empty.get());
            h->body = std::make_unique<btRigidBody>(info);
            h->body->setUserPointer(&h->tag);
            h->layer = rb->gameObject().layer();
            // The centre is kept in scaled units, with the sign of the scale dropped: a local y of
            // -0.5 under a scale of 2 or -2 gives -1.
            if (rb->Internal_CenterOfMassSet())
                h->com = Vector3::Scale(rb->centerOfMass(), AbsV(rb->transform().lossyScale()));
            // The body starts on its empty shape, and this flag asks for the real one.
            h->shapeDirty = true;
            m_Bodies.push_back(std::move(nh));
            rb->Internal_SetHandle(h);
            // Bullet's body frame sits at the centre of mass, so h->com has to be set before this
            // pose is worked out.
            h->body->setWorldTransform(PoseOf(rb->transform()) * h->ObjectToCom());
            h->body->setLinearVelocity(ToBt(rb->m_PendingVelocity));
            h->body->setAngularVelocity(ToBt(rb->m_PendingAngularVelocity));
            // Goes before the add, because Bullet looks at the gravity flag when a body enters the
            // world.
            ApplyBodyFlags(*h);
            AddBodyToWorld(*h);
            // Without this the next sync would take the starting pose for a teleport.
            h->writtenVersion = rb->transform().WorldVersion();
            continue;
        }
        if (h->layer != rb->gameObject().layer()) {
            h->layer = rb->gameObject().layer();
            // The collision group is built from the colliders' layers, so a new layer means
            // building the shape again.
            h->shapeDirty = true;
        }
        Transform& t = rb->transform();
        if (rb->isKinematic()) {
            btTransform before = h->body->getWorldTransform();
            btTransform target;
            // A requested target wins over a direct transform edit in the same sync; the edit is
            // overwritten below.
            if (h->hasKinematicTarget) {
                target = btTransform(ToBt(h->kinematicRot), ToBt(h->kinematicPos)) * h->ObjectToCom();
                // A target serves one sync. If no new one comes, the next sync sets the velocities
                // back to zero.
                h->hasKinematicTarget = false;
                // Velocities from the move so contacts see a moving surface.
                btVector3 v = (target.getOrigin() - before.getOrigin()) / m_LastDt;
                btQuaternion dq = target.getRotation() * before.getRotation().inverse();
                // A quaternion and its negative are the same rotation; taking w ≥ 0 gives the
                // short way round, so 350 degrees one way becomes 10 the other. Over 0.02 s those
                // 10 degrees give about 8.7 rad/s.
                if (dq.getW() < 0) dq = -dq;
                btVector3 w = dq.getAxis() * (dq.getAngle() / m_LastDt);
                // For a turn this small the axis has no meaning, so no spin is given.
                if (dq.getAngle() < 1e-6f) w.setZero();
                h->body->setLinearVelocity(v);
                h->body->setAngularVelocity(w);
            } else if (t.WorldVersion() != h->writtenVersion) {
                // A direct edit is a jump, not a motion: the body lands there with zero velocity
                // and does not push contacts along.
                target = PoseOf(t) * h->ObjectToCom();
                h->body->setLinearVelocity(btVector3(0, 0, 0));
                h->body->setAngularVelocity(btVector3(0, 0, 0));
            } else {
                // Clears the speed left by an earlier target; otherwise contacts would still see a
                // moving surface on a body at rest.
                h->body->setLinearVelocity(btVector3(0, 0, 0));
                h->body->setAngularVelocity(btVector3(0, 0, 0));
                continue;
            }
            h->body->setWorldTransform(target);
            h->body->setInterpolationWorldTransform(target);
            // The object goes where the body is moved to (the body's frame is at its centre of mass).
            btTransform objectPose = target * h->ObjectToCom().inverse();
            t.SetPositionAndRotation(FromBt(objectPose.getOrigin()), FromBt(objectPose.getRotation()));
            (void)t.localToWorldMatrix();
            // Read after the write above, so the next sync does not mistake it for an outside
            // edit.
            h->writtenVersion = t.WorldVersion();
            if (h->inWorld) m_World->updateSingleAabb(h->body.get());
            // Triggers are separate from the body's compound shape, so they do not follow it and
            // have to be placed one by one.
            for (ColliderHandle* tr : h->triggers) PlaceSingle(*tr);
        } else if (t.WorldVersion() != h->writtenVersion) {
            // A dynamic body is moved only when other code changed its transform; its velocities
            // are kept.
            TeleportBody(*h);
        }
    }
}

void PhysicsWorld::TeleportBody(BodyHandle& h) {
    h.hasStepPoses = false;  // no blend from where it was
    btTransform pose = PoseOf(h.rb->transform()) * h.ObjectToCom();
    h.body->setWorldTransform(pose);
    h.body->setInterpolationWorldTransform(pose);
    // A sleeping body would otherwise hang at the new place without falling.
    h.body->activate(true);
    if (h.inWorld) m_World->updateSingleAabb(h.body.get());
    h.writtenVersion = h.rb->transform().WorldVersion();
    for (ColliderHandle* tr : h.triggers) PlaceSingle(*tr);
}

void PhysicsWorld::ApplyBodyFlags(BodyHandle& h) {
    Rigidbody& rb = *h.rb;
    // Damping depends on the step length, so these values fit m_LastDt and go stale if it changes.
    h.body->setDamping(BulletDamping(rb.drag(), m_LastDt), BulletDamping(rb.angularDrag(), m_LastDt));
    if (rb.useGravity()) {
        h.body->setFlags(h.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        h.body->setGravity(ToBt(m_Gravity));
    } else {
        // The flag keeps the world from handing its gravity to this body, but does not remove what
        // it already has, so that is zeroed as well.
        h.body->setFlags(h.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        h.body->setGravity(btVector3(0, 0, 0));
    }
    h.body->activate(true);
}

void PhysicsWorld::ApplyMassProperties(BodyHandle& h) {
    Rigidbody& rb = *h.rb;
    bool kinematic = rb.isKinematic();
    if (!kinematic && !MassUsable(rb.mass())) return;  // the next sync leaves the body out and says so
    // Bullet sorts a body by its static and kinematic flags when it is added, so the body is taken
    // out for the change and put back afterwards.
    bool wasIn = h.inWorld;
    if (wasIn) RemoveBodyFromWorld(h);
    if (kinematic) {
        // Mass zero makes Bullet mark the body static; the next statement clears that mark and
        // sets the kinematic one.
        h.body->setMassProps(0, btVector3(0, 0, 0));
        h.body->setCollisionFlags((h.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                  ~btCollisionObject::CF_STATIC_OBJECT);
        // A kinematic body must not fall asleep, or its moves would stop reaching what rests on
        // it.
        h.body->setActivationState(DISABLE_DEACTIVATION);
        h.body->setLinearVelocity(btVector3(0, 0, 0));
        h.body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = h.body->getCollisionShape();
        if (shape && shape != h.empty.get()) shape->calculateLocalInertia(rb.mass(), inertia);
        // The negated tests catch NaN as well as zero. A body with no usable shape gets a tenth of
        // its mass on each axis, so 20 kg gives 2 kg·m², and can still turn.
        if (!(inertia.x() > 0) || !(inertia.y() > 0) || !(inertia.z() > 0) || !std::isfinite(inertia.length2()))
            inertia = btVector3(1, 1, 1) * (0.1f * rb.mass());
        h.body->setMassProps(rb.mass(), inertia);
        h.body->setCollisionFlags(h.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                                  btCollisionObject::CF_STATIC_OBJECT));
        // Bodies with wheels are kept awake. The forced call is needed because the plain setter
        // does not leave DISABLE_DEACTIVATION, which a body that was kinematic still has.
        h.body->forceActivationState(h.wheels.empty() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    }
    h.body->updateInertiaTensor();
    ApplyBodyFlags(h);
    if (wasIn) AddBodyToWorld(h);
}

void PhysicsWorld::ApplyCenterOfMass(BodyHandle& h, Vector3 local) {
    Vector3 com = Vector3::Scale(local, AbsV(h.rb->transform().lossyScale()));
    if (com == h.com) return;
    // Must be worked out before h.com changes, as it uses the old offset. The object stays where
    // it is and only Bullet's frame moves: for an unrotated object at the origin, a centre lowered
    // by 0.5 puts the frame at y = -0.5.
    btTransform objectPose = h.body->getWorldTransform() * h.ObjectToCom().inverse();
    // Kept for the velocity below: with a spin of 2 rad/s about z, a centre 0.5 m lower gains 1
    // m/s along x.
    btVector3 oldCom = h.body->getCenterOfMassPosition();
    h.com = com;
    btTransform pose = objectPose * h.ObjectToCom();
    // The material point at the new centre keeps its velocity: v + ω × (new − old).
    btVector3 v = h.body->getLinearVelocity() + h.body->getAngularVelocity().cross(pose.getOrigin() - oldCom);
    // The shapes stay put on the object, so their offsets in the compound shift the opposite way.
    // The bounds are worked out once after the loop, not for each child.
    if (h.compound) {
        for (size_t i = 0; i < h.children.size(); ++i)
            h.compound->updateChildTransform(static_cast<int>(i), h.ObjectToCom().inverse() * h.children[i]->localToBody,
                                             false);
        h.compound->recalculateLocalAabb();
    }
    h.body->setCenterOfMassTransform(pose);
    h.body->setLinearVelocity(v);
    // A kinematic body must keep its zero mass. For a dynamic one, an inertia that is not positive
    // on all axes is dropped and the earlier value stays.
    if (!h.rb->isKinematic()) {
        btVector3 inertia(0, 0, 0);
        if (h.compound && h.compound->getNumChildShapes() > 0) h.compound->calculateLocalInertia(h.rb->mass(), inertia);
        if (inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0) h.body->setMassProps(h.rb->mass(), inertia);
        h.body->updateInertiaTensor();
    }
    if (h.inWorld) m_World->updateSingleAabb(h.body.get());
    h.sharesDirty = true;
    // Lets whatever was derived from the old centre see that it is out of date.
    ++h.comVersion;
}

void PhysicsWorld::AddBodyToWorld(BodyHandle& h) {
    if (h.inWorld) return;
    int group = 0;
    // A body counts as being on each of its colliders' layers: children on 8 and 14 give 256 +
    // 16384 = 16640. Without children its own layer is used, and the mask comes from its own layer
    // in both cases.
    for (ColliderHandle* c : h.children) group |= 1 << c->layer;
    if (!group) group = 1 << h.layer;
    m_World->addRigidBody(h.body.get(), group, CollisionMaskFor(h.layer));
    h.inWorld = true;
    if (!h.rb->useGravity()) h.body->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::RemoveBodyFromWorld(BodyHandle& h) {
    if (!h.inWorld) return;
    m_World->removeRigidBody(h.body.get());
    h.inWorld = false;
}

// Takes down what refers to the body before the body itself: joints, then wheels and colliders,
// then the Bullet body, and last the handle that owns it.
void PhysicsWorld::RemoveBody(Rigidbody& rb, bool deliverExits) {
    BodyHandle* h = rb.Internal_Handle();
    if (!h || h->world != this) return;
    // Joints on this body go; they are rebuilt (to the world or another body) by the next sync.
    for (size_t i = 0; i < m_Joints.size();) {
        JointHandle* j = m_Joints[i].get();
        // The index moves on only past joints that stay; RemoveJoint has to take the entry out of
        // m_Joints, which brings the next one to this place.
        if (j->a == h || j->b == h) RemoveJoint(*j->joint);
        else ++i;
    }
    if (rb.IsAlive()) RestoreStepPose(*h);
    // Loops over a copy, because removing a wheel may change the handle's own list. The colliders
    // below are copied for the same reason.
    for (WheelCollider* w : std::vector<WheelCollider*>(h->wheels)) RemoveWheel(*w);
    std::vector<ColliderHandle*> all = h->children;
    all.insert(all.end(), h->triggers.begin(), h->triggers.end());
    for (ColliderHandle* c : all) RemoveCollider(*c->collider, deliverExits);
    RemoveBodyFromWorld(*h);
    // Read while the Bullet body still exists; SyncBodies starts a rebuilt body with these.
    rb.m_PendingVelocity = FromBt(h->body->getLinearVelocity());
    rb.m_PendingAngularVelocity = FromBt(h->body->getAngularVelocity());
    // Cleared before the erase, which frees the handle, so the component is not left pointing at
    // freed memory.
    rb.Internal_SetHandle(nullptr);
    for (auto it = m_Bodies.begin(); it != m_Bodies.end(); ++it)
        if (it->get() == h) { m_Bodies.erase(it); break; }
}

// Bullet takes group and mask only when an object is added, so each one in the world is removed
// and added again to pick up changed layers.
void PhysicsWorld::RefreshFilters() {
    for (auto& b : m_Bodies)
        if (b->inWorld) { RemoveBodyFromWorld(*b); AddBodyToWorld(*b); }
    for (auto& c : m_Colliders)
        if (c->object && c->inWorld) { RemoveSingleFromWorld(*c); AddSingleToWorld(*c); }
}

} // namespace tg
