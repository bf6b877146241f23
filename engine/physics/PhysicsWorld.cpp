// The Bullet-backed world: keeps Bullet in step with the scene's bodies and colliders, steps it,
// writes poses back and turns Bullet's manifolds into contact and trigger calls.
//
// Frames: Bullet keeps a body's frame at its centre of mass. We keep the object's pose as the
// authority: body transform = object pose · translate(com), and every compound child sits at
// translate(−com) · (child pose relative to the object). Moving the centre of mass therefore
// shifts the children and the body frame together and leaves the object where it is.

#include "engine/physics/detail/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/math/Mathf.h"

namespace tg {

namespace {

PhysicsWorld* s_Current = nullptr;

// Friction and bounciness of two touching surfaces combine by their average, so a designer's
// 0.7 on both a box and a slope means 0.7 (Bullet's own rule multiplies them).
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

void PreTick(btDynamicsWorld* world, btScalar dt) {
    static_cast<PhysicsWorld*>(world->getWorldUserInfo())->RunWheels(dt);
}

} // namespace

// Live scenes only: templates sit in a holder scene that never runs and must not collide.
bool InWorldScene(const GameObject& go) {
    if (!go.IsAlive() || !go.scene() || !go.activeInHierarchy()) return false;
    for (auto& s : Runtime::Get().scenes)
        if (s.get() == go.scene()) return true;
    return false;
}

namespace {

btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.rotation().Normalized()), ToBt(t.position())); }

// A body on an object below another body's object: moving the parent moves it too.
bool InsideAnotherBody(const Rigidbody& rb) {
    const Transform* parent = rb.transform().parent();
    return parent && parent->gameObject().GetComponentInParent<Rigidbody>();
}

Vector3 AbsV(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Rigidbody nearest at or above `t`, searching the raw hierarchy (inactive objects are skipped by
// the caller, which only asks for active colliders).
Rigidbody* BodyAbove(const Transform& t) { return t.gameObject().GetComponentInParent<Rigidbody>(); }

void BuildChain(const Transform& from, const Transform* stop, std::vector<ChainLink>& chain) {
    chain.clear();
    for (const Transform* t = &from; t && t != stop; t = t->parent())
        chain.push_back({const_cast<Transform*>(t), t->localPosition(), t->localRotation(), t->localScale()});
}

// 0: chain unchanged; 1: same transforms but a local pose moved; 2: the hierarchy changed.
int CheckChain(const Transform& from, const Transform* stop, const std::vector<ChainLink>& chain) {
    const Transform* t = &from;
    int result = 0;
    for (const ChainLink& l : chain) {
        if (t != l.transform) return 2;
        if (l.localPosition != t->localPosition() || l.localRotation != t->localRotation() ||
            l.localScale != t->localScale())
            result = 1;
        t = t->parent();
    }
    return t == stop ? result : 2;
}

// Converts a drag rate (v ← v / (1 + drag·dt) per step) into Bullet's damping ((1 − d)^dt).
float BulletDamping(float drag, float dt) {
    if (!(drag > 0)) return 0.0f;
    float perStep = 1.0f / (1.0f + drag * dt);
    return Mathf::Clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}

} // namespace

PhysicsWorld* PhysicsWorld::Current() {
    if (Engine* e = Engine::Get())
        if (auto* w = dynamic_cast<PhysicsWorld*>(e->physics())) return w;
    return s_Current;
}

PhysicsWorld::PhysicsWorld() {
    LayerTable::Get().EnsureLoaded();
    m_Config = std::make_unique<btDefaultCollisionConfiguration>();
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Config.get());
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                        m_Config.get());
    m_Gravity = Physics::gravity();
    m_World->setGravity(ToBt(m_Gravity));
    m_World->setInternalTickCallback(&PreTick, this, true);
    m_World->getSolverInfo().m_numIterations = 10;
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    m_LayerVersion = LayerTable::Get().version;
    s_Current = this;
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive the world: cut every handle first so their destructors do not call in.
    auto& reg = PhysicsRegistry::Get();
    for (Rigidbody* rb : reg.bodies)
        if (rb->Internal_Handle() && rb->Internal_Handle()->world == this) rb->Internal_SetHandle(nullptr);
    for (Collider* c : reg.colliders)
        if (c->Internal_Handle() && c->Internal_Handle()->world == this) c->Internal_SetHandle(nullptr);
    for (WheelCollider* w : reg.wheels)
        if (w->Internal_Handle() && w->Internal_Handle()->world == this) w->Internal_SetHandle(nullptr);
    for (Joint* j : reg.joints)
        if (j->Internal_Handle() && j->Internal_Handle()->world == this) j->Internal_SetHandle(nullptr);
    for (auto& j : m_Joints)
        if (j->constraint) m_World->removeConstraint(j->constraint.get());
    m_Joints.clear();
    for (auto& c : m_Colliders)
        if (c->object && c->inWorld) m_World->removeCollisionObject(c->object.get());
    for (auto& b : m_Bodies)
        if (b->body && b->inWorld) m_World->removeRigidBody(b->body.get());
    m_Colliders.clear();
    m_Bodies.clear();
    m_Wheels.clear();
    m_World.reset();
    if (s_Current == this) s_Current = nullptr;
}

// Once per object: keyed by the object's liveness block, which no later object can share (an
// address can be reused once the object is gone).
void PhysicsWorld::ReportOnce(const Object* who, const std::string& message) {
    const std::shared_ptr<ObjectLife>& life = who->Life();
    for (auto& r : m_Reported)
        if (r == life) return;
    m_Reported.erase(std::remove_if(m_Reported.begin(), m_Reported.end(), [](auto& r) { return !r->alive; }),
                     m_Reported.end());
    m_Reported.push_back(life);
    Debug::LogError("{0}", message);
}

int PhysicsWorld::CollisionMaskFor(int layer) const {
    LayerTable& t = LayerTable::Get();
    return static_cast<int>(t.collides[Mathf::Clamp(layer, 0, 31)]);
}

void PhysicsWorld::SetGravity(Vector3 g) {
    m_Gravity = g;
    m_World->setGravity(ToBt(g));
    for (auto& b : m_Bodies) {
        b->sharesDirty = true;
        if (b->body && b->rb && !b->rb->useGravity()) b->body->setGravity(btVector3(0, 0, 0));
    }
}

// ---- sync --------------------------------------------------------------------------------------

void PhysicsWorld::Sync() {
    m_SyncedRegistryVersion = PhysicsRegistry::Get().version;
    if (m_LayerVersion != LayerTable::Get().version) {
        m_LayerVersion = LayerTable::Get().version;
        RefreshFilters();
    }
    SyncBodies();
    SyncColliders();
    for (auto& b : m_Bodies)
        if (b->shapeDirty) RebuildCompound(*b);
    SyncWheels();
    SyncJoints();
}

// Queries between steps see components added or removed since the last step; poses are those of
// the last step (a full sync per ray would cost more than the ray).
void PhysicsWorld::SyncForQuery() {
    if (m_Stepping || m_SyncedRegistryVersion == PhysicsRegistry::Get().version) return;
    Sync();
}

BodyHandle* PhysicsWorld::EnsureBody(Rigidbody& rb) {
    if (rb.Internal_Handle()) return rb.Internal_Handle();
    if (m_Stepping) return nullptr;
    if (!rb.IsAlive() || !InWorldScene(rb.gameObject())) return nullptr;
    Sync();
    return rb.Internal_Handle();
}

void PhysicsWorld::SyncBodies() {
    auto& reg = PhysicsRegistry::Get();
    for (size_t i = 0; i < reg.bodies.size(); ++i) {
        Rigidbody* rb = reg.bodies[i];
        BodyHandle* h = rb->Internal_Handle();
        if (h && h->world != this) continue;
        bool alive = rb->IsAlive() && InWorldScene(rb->gameObject());
        bool massOk = rb->isKinematic() || (std::isfinite(rb->mass()) && rb->mass() > 0);
        if (alive && !massOk)
            ReportOnce(rb, "[" + rb->gameObject().Name() + "] Rigidbody mass " + std::to_string(rb->mass()) +
                               " is not above 0: the body is left out of the simulation");
        bool wanted = alive && massOk;
        if (!wanted) {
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
            if (rb->Internal_CenterOfMassSet())
                h->com = Vector3::Scale(rb->centerOfMass(), AbsV(rb->transform().lossyScale()));
            h->shapeDirty = true;
            m_Bodies.push_back(std::move(nh));
            rb->Internal_SetHandle(h);
            h->body->setWorldTransform(PoseOf(rb->transform()) * h->ObjectToCom());
            h->body->setLinearVelocity(ToBt(rb->m_PendingVelocity));
            h->body->setAngularVelocity(ToBt(rb->m_PendingAngularVelocity));
            ApplyBodyFlags(*h);
            AddBodyToWorld(*h);
            h->writtenVersion = rb->transform().WorldVersion();
            continue;
        }
        if (h->layer != rb->gameObject().layer()) {
            h->layer = rb->gameObject().layer();
            h->shapeDirty = true;
        }
        Transform& t = rb->transform();
        if (rb->isKinematic()) {
            btTransform before = h->body->getWorldTransform();
            btTransform target;
            if (h->hasKinematicTarget) {
                target = btTransform(ToBt(h->kinematicRot), ToBt(h->kinematicPos)) * h->ObjectToCom();
                h->hasKinematicTarget = false;
                // Velocities from the move so contacts see a moving surface.
                btVector3 v = (target.getOrigin() - before.getOrigin()) / m_LastDt;
                btQuaternion dq = target.getRotation() * before.getRotation().inverse();
                if (dq.getW() < 0) dq = -dq;
                btVector3 w = dq.getAxis() * (dq.getAngle() / m_LastDt);
                if (dq.getAngle() < 1e-6f) w.setZero();
                h->body->setLinearVelocity(v);
                h->body->setAngularVelocity(w);
            } else if (t.WorldVersion() != h->writtenVersion) {
                target = PoseOf(t) * h->ObjectToCom();
                h->body->setLinearVelocity(btVector3(0, 0, 0));
                h->body->setAngularVelocity(btVector3(0, 0, 0));
            } else {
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
            h->writtenVersion = t.WorldVersion();
            if (h->inWorld) m_World->updateSingleAabb(h->body.get());
            for (ColliderHandle* tr : h->triggers) PlaceSingle(*tr);
        } else if (t.WorldVersion() != h->writtenVersion) {
            TeleportBody(*h);
        }
    }
}

void PhysicsWorld::TeleportBody(BodyHandle& h) {
    h.hasStepPoses = false;  // no blend from where it was
    btTransform pose = PoseOf(h.rb->transform()) * h.ObjectToCom();
    h.body->setWorldTransform(pose);
    h.body->setInterpolationWorldTransform(pose);
    h.body->activate(true);
    if (h.inWorld) m_World->updateSingleAabb(h.body.get());
    h.writtenVersion = h.rb->transform().WorldVersion();
    for (ColliderHandle* tr : h.triggers) PlaceSingle(*tr);
}

void PhysicsWorld::ApplyBodyFlags(BodyHandle& h) {
    Rigidbody& rb = *h.rb;
    h.body->setDamping(BulletDamping(rb.drag(), m_LastDt), BulletDamping(rb.angularDrag(), m_LastDt));
    if (rb.useGravity()) {
        h.body->setFlags(h.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        h.body->setGravity(ToBt(m_Gravity));
    } else {
        h.body->setFlags(h.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        h.body->setGravity(btVector3(0, 0, 0));
    }
    h.body->activate(true);
}

void PhysicsWorld::ApplyMassProperties(BodyHandle& h) {
    Rigidbody& rb = *h.rb;
    bool kinematic = rb.isKinematic();
    bool massOk = std::isfinite(rb.mass()) && rb.mass() > 0;
    if (!kinematic && !massOk) return;  // the next sync leaves the body out and says so
    bool wasIn = h.inWorld;
    if (wasIn) RemoveBodyFromWorld(h);
    if (kinematic) {
        h.body->setMassProps(0, btVector3(0, 0, 0));
        h.body->setCollisionFlags((h.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                  ~btCollisionObject::CF_STATIC_OBJECT);
        h.body->setActivationState(DISABLE_DEACTIVATION);
        h.body->setLinearVelocity(btVector3(0, 0, 0));
        h.body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        btCollisionShape* shape = h.body->getCollisionShape();
        if (shape && shape != h.empty.get()) shape->calculateLocalInertia(rb.mass(), inertia);
        if (!(inertia.x() > 0) || !(inertia.y() > 0) || !(inertia.z() > 0) || !std::isfinite(inertia.length2()))
            inertia = btVector3(1, 1, 1) * (0.1f * rb.mass());
        h.body->setMassProps(rb.mass(), inertia);
        h.body->setCollisionFlags(h.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                                  btCollisionObject::CF_STATIC_OBJECT));
        h.body->forceActivationState(h.wheels.empty() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    }
    h.body->updateInertiaTensor();
    ApplyBodyFlags(h);
    if (wasIn) AddBodyToWorld(h);
}

void PhysicsWorld::ApplyCenterOfMass(BodyHandle& h, Vector3 local) {
    Vector3 com = Vector3::Scale(local, AbsV(h.rb->transform().lossyScale()));
    if (com == h.com) return;
    btTransform objectPose = h.body->getWorldTransform() * h.ObjectToCom().inverse();
    btVector3 oldCom = h.body->getCenterOfMassPosition();
    h.com = com;
    btTransform pose = objectPose * h.ObjectToCom();
    // The material point at the new centre keeps its velocity: v + ω × (new − old).
    btVector3 v = h.body->getLinearVelocity() + h.body->getAngularVelocity().cross(pose.getOrigin() - oldCom);
    if (h.compound) {
        for (size_t i = 0; i < h.children.size(); ++i)
            h.compound->updateChildTransform(static_cast<int>(i), h.ObjectToCom().inverse() * h.children[i]->localToBody,
                                             false);
        h.compound->recalculateLocalAabb();
    }
    h.body->setCenterOfMassTransform(pose);
    h.body->setLinearVelocity(v);
    if (!h.rb->isKinematic()) {
        btVector3 inertia(0, 0, 0);
        if (h.compound && h.compound->getNumChildShapes() > 0) h.compound->calculateLocalInertia(h.rb->mass(), inertia);
        if (inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0) h.body->setMassProps(h.rb->mass(), inertia);
        h.body->updateInertiaTensor();
    }
    if (h.inWorld) m_World->updateSingleAabb(h.body.get());
    h.sharesDirty = true;
    ++h.comVersion;
}

void PhysicsWorld::AddBodyToWorld(BodyHandle& h) {
    if (h.inWorld) return;
    int group = 0;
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

void PhysicsWorld::RemoveBody(Rigidbody& rb, bool deliverExits) {
    BodyHandle* h = rb.Internal_Handle();
    if (!h || h->world != this) return;
    // Joints on this body go; they are rebuilt (to the world or another body) by the next sync.
    for (size_t i = 0; i < m_Joints.size();) {
        JointHandle* j = m_Joints[i].get();
        if (j->a == h || j->b == h) RemoveJoint(*j->joint);
        else ++i;
    }
    if (rb.IsAlive()) RestoreStepPose(*h);
    for (WheelCollider* w : std::vector<WheelCollider*>(h->wheels)) RemoveWheel(*w);
    std::vector<ColliderHandle*> all = h->children;
    all.insert(all.end(), h->triggers.begin(), h->triggers.end());
    for (ColliderHandle* c : all) RemoveCollider(*c->collider, deliverExits);
    RemoveBodyFromWorld(*h);
    rb.m_PendingVelocity = FromBt(h->body->getLinearVelocity());
    rb.m_PendingAngularVelocity = FromBt(h->body->getAngularVelocity());
    rb.Internal_SetHandle(nullptr);
    for (auto it = m_Bodies.begin(); it != m_Bodies.end(); ++it)
        if (it->get() == h) { m_Bodies.erase(it); break; }
}

void PhysicsWorld::RefreshFilters() {
    for (auto& b : m_Bodies)
        if (b->inWorld) { RemoveBodyFromWorld(*b); AddBodyToWorld(*b); }
    for (auto& c : m_Colliders)
        if (c->object && c->inWorld) { RemoveSingleFromWorld(*c); AddSingleToWorld(*c); }
}

// ---- colliders -------------------------------------------------------------------------------

namespace {

std::vector<float> ParamsOf(Collider& c) {
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) return {0, b->center.x, b->center.y, b->center.z, b->size.x, b->size.y, b->size.z};
    if (auto* s = dynamic_cast<SphereCollider*>(&c)) return {1, s->center.x, s->center.y, s->center.z, s->radius};
    if (auto* p = dynamic_cast<CapsuleCollider*>(&c))
        return {2, p->center.x, p->center.y, p->center.z, p->radius, p->height, static_cast<float>(p->direction)};
    if (auto* m = dynamic_cast<MeshCollider*>(&c)) return {3, m->convex ? 1.0f : 0.0f};
    if (auto* t = dynamic_cast<TerrainCollider*>(&c)) {
        const TerrainData* d = t->terrainData.get();
        return {4, d ? static_cast<float>(d->resolution) : 0, d ? d->size.x : 0, d ? d->size.z : 0,
                d ? static_cast<float>(d->heights.size()) : 0};
    }
    return {-1};
}

Vector3 CenterOf(Collider& c) {
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) return b->center;
    if (auto* s = dynamic_cast<SphereCollider*>(&c)) return s->center;
    if (auto* p = dynamic_cast<CapsuleCollider*>(&c)) return p->center;
    return {};
}

} // namespace

bool PhysicsWorld::BuildShape(ColliderHandle& ch) {
    Collider& c = *ch.collider;
    Vector3 scale = AbsV(c.transform().lossyScale());
    ch.scale = scale;
    ch.shape.reset();
    ch.meshArray.reset();
    ch.meshVertices.clear();
    ch.meshIndices.clear();
    ch.heights.clear();
    ch.meshPtr = nullptr;
    const std::string& name = c.gameObject().Name();
    auto finite = [](float v) { return std::isfinite(v); };
    Vector3 center = CenterOf(c);
    if (!center.IsFinite()) {
        ReportOnce(&c, "[" + name + "] collider centre is not finite: the collider is left out");
        return false;
    }
    Vector3 offset = Vector3::Scale(center, c.transform().lossyScale());  // shape offset in the object's unscaled frame
    if (auto* b = dynamic_cast<BoxCollider*>(&c)) {
        Vector3 half = Vector3::Scale(AbsV(b->size), scale) * 0.5f;
        if (!half.IsFinite() || !(half.x > 0) || !(half.y > 0) || !(half.z > 0)) {
            ReportOnce(&c, "[" + name + "] BoxCollider size must be above 0 on every axis: the collider is left out");
            return false;
        }
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        float minHalf = std::min({half.x, half.y, half.z});
        box->setMargin(std::min(0.04f, minHalf * 0.2f));
        ch.shape = std::move(box);
    } else if (auto* s = dynamic_cast<SphereCollider*>(&c)) {
        float r = std::fabs(s->radius) * std::max({scale.x, scale.y, scale.z});
        if (!finite(r) || !(r > 0)) {
            ReportOnce(&c, "[" + name + "] SphereCollider radius must be above 0: the collider is left out");
            return false;
        }
        ch.shape = std::make_unique<btSphereShape>(r);
    } else if (auto* p = dynamic_cast<CapsuleCollider*>(&c)) {
        int axis = Mathf::Clamp(p->direction, 0, 2);
        float axisScale = scale[axis];
        float radialScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float r = std::fabs(p->radius) * radialScale;
        float cyl = std::max(0.0f, std::fabs(p->height) * axisScale - 2.0f * r);
        if (!finite(r) || !finite(cyl) || !(r > 0)) {
            ReportOnce(&c, "[" + name + "] CapsuleCollider radius must be above 0: the collider is left out");
            return false;
        }
        if (axis == 0) ch.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 1) ch.shape = std::make_unique<btCapsuleShape>(r, cyl);
        else ch.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
    } else if (auto* m = dynamic_cast<MeshCollider*>(&c)) {
        std::shared_ptr<Mesh> mesh = m->Internal_ResolveMesh();
        if (!mesh || !mesh->IsValid()) {
            ReportOnce(&c, "[" + name + "] MeshCollider has no usable mesh (none, or degenerate): the collider is left out");
            return false;
        }
        ch.meshPtr = mesh.get();
        ch.meshVersion = mesh->version();
        Vector3 signedScale = c.transform().lossyScale();
        Bounds bounds;
        bool first = true;
        for (const Vector3& v : mesh->vertices) {
            Vector3 sv = Vector3::Scale(v, signedScale);
            ch.meshVertices.push_back(ToBt(sv));
            if (first) { bounds = Bounds(sv, Vector3::Zero()); first = false; }
            else bounds.Encapsulate(sv);
        }
        Vector3 size = bounds.Size();
        int flatAxes = (size.x < 1e-4f) + (size.y < 1e-4f) + (size.z < 1e-4f);
        bool moving = ch.body != nullptr || m->convex;
        if (moving) {
            if (flatAxes >= 2) {
                ReportOnce(&c, "[" + name + "] MeshCollider mesh is degenerate (no area): the collider is left out");
                return false;
            }
            auto hull = std::make_unique<btConvexHullShape>();
            for (const btVector3& v : ch.meshVertices) hull->addPoint(v, false);
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            hull->setMargin(std::min(0.04f, 0.2f * std::max(1e-3f, std::min({size.x, size.y, size.z}))));
            if (hull->getNumPoints() < 3) {
                ReportOnce(&c, "[" + name + "] MeshCollider mesh is degenerate (no area): the collider is left out");
                return false;
            }
            ch.shape = std::move(hull);
        } else {
            for (const auto& sub : mesh->subMeshes) {
                for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                    const btVector3& a = ch.meshVertices[sub[i]];
                    const btVector3& b2 = ch.meshVertices[sub[i + 1]];
                    const btVector3& c2 = ch.meshVertices[sub[i + 2]];
                    if ((b2 - a).cross(c2 - a).length2() < 1e-16f) continue;  // zero-area triangles add nothing
                    ch.meshIndices.push_back(static_cast<int>(sub[i]));
                    ch.meshIndices.push_back(static_cast<int>(sub[i + 1]));
                    ch.meshIndices.push_back(static_cast<int>(sub[i + 2]));
                }
            }
            if (ch.meshIndices.empty()) {
                ReportOnce(&c, "[" + name + "] MeshCollider mesh is degenerate (no triangle with area): the collider is left out");
                return false;
            }
            ch.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(ch.meshIndices.size() / 3), ch.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(ch.meshVertices.size()), &ch.meshVertices[0][0], static_cast<int>(sizeof(btVector3)));
            ch.shape = std::make_unique<btBvhTriangleMeshShape>(ch.meshArray.get(), true);
        }
    } else if (auto* t = dynamic_cast<TerrainCollider*>(&c)) {
        const TerrainData* d = t->terrainData.get();
        size_t count = d ? static_cast<size_t>(std::max(0, d->resolution)) * std::max(0, d->resolution) : 0;
        bool ok = d && d->resolution >= 2 && d->heights.size() >= count && d->size.x > 0 && d->size.z > 0 &&
                  std::isfinite(d->size.x) && std::isfinite(d->size.z);
        if (ok)
            for (size_t i = 0; i < count; ++i) ok = ok && std::isfinite(d->heights[i]);
        if (!ok) {
            ReportOnce(&c, "[" + name + "] TerrainCollider needs resolution ≥ 2, resolution² finite heights and a positive size: the collider is left out");
            return false;
        }
        if (ch.body) {
            ReportOnce(&c, "[" + name + "] TerrainCollider on a moving body is not supported: the collider is left out");
            return false;
        }
        ch.heights.assign(d->heights.begin(), d->heights.begin() + static_cast<long>(count));
        auto [mn, mx] = std::minmax_element(ch.heights.begin(), ch.heights.end());
        float minH = *mn, maxH = *mx;
        if (maxH - minH < 1e-3f) maxH = minH + 1e-3f;
        auto hf = std::make_unique<btHeightfieldTerrainShape>(d->resolution, d->resolution, ch.heights.data(), 1.0f,
                                                              minH, maxH, 1, PHY_FLOAT, true);
        hf->setLocalScaling(btVector3(d->size.x / (d->resolution - 1) * scale.x, scale.y,
                                      d->size.z / (d->resolution - 1) * scale.z));
        // Bullet centres the grid on its bounds; our grid starts at the object's origin. Flipped
        // quad edges split every cell along (x0, z0)–(x1, z1), as TerrainData::SampleHeight does.
        offset = Vector3(d->size.x * 0.5f * scale.x, (minH + maxH) * 0.5f * scale.y, d->size.z * 0.5f * scale.z);
        ch.shape = std::move(hf);
    } else {
        return false;
    }
    // Pose relative to the owner's object frame (unscaled), before the centre-of-mass shift.
    Transform& ct = c.transform();
    btTransform shapeLocal(btQuaternion::getIdentity(), ToBt(offset));
    if (ch.body) {
        btTransform owner = PoseOf(*ch.ownerTransform);
        ch.localToBody = owner.inverse() * PoseOf(ct) * shapeLocal;
    } else {
        ch.localToBody = shapeLocal;
    }
    ch.shape->setUserPointer(&ch);
    return true;
}

void PhysicsWorld::PlaceSingle(ColliderHandle& ch) {
    if (!ch.object) return;
    btTransform pose;
    if (ch.body && ch.body->body) {
        // A trigger on a body follows the body's object pose.
        btTransform owner = ch.body->body->getWorldTransform() * ch.body->ObjectToCom().inverse();
        pose = owner * ch.localToBody;
    } else {
        pose = PoseOf(ch.collider->transform()) * ch.localToBody;
        ch.staticVersion = ch.collider->transform().WorldVersion();
    }
    ch.object->setWorldTransform(pose);
    ch.object->setInterpolationWorldTransform(pose);
    if (ch.inWorld) m_World->updateSingleAabb(ch.object.get());
}

void PhysicsWorld::AddSingleToWorld(ColliderHandle& ch) {
    if (ch.inWorld || !ch.object) return;
    m_World->addCollisionObject(ch.object.get(), 1 << ch.layer, CollisionMaskFor(ch.layer));
    ch.inWorld = true;
}

void PhysicsWorld::RemoveSingleFromWorld(ColliderHandle& ch) {
    if (!ch.inWorld || !ch.object) return;
    m_World->removeCollisionObject(ch.object.get());
    ch.inWorld = false;
}

void PhysicsWorld::SyncColliders() {
    auto& reg = PhysicsRegistry::Get();
    for (size_t i = 0; i < reg.colliders.size(); ++i) {
        Collider* c = reg.colliders[i];
        ColliderHandle* ch = c->Internal_Handle();
        if (ch && ch->world != this) continue;
        bool wanted = c->IsAlive() && c->enabled() && InWorldScene(c->gameObject());
        Transform& ct = c->transform();
        Rigidbody* owner = nullptr;
        bool rebuild = false;
        if (wanted && ch) {
            // Fast path: the same hierarchy up to the same body; only local poses may have moved.
            const Transform* stop = ch->ownerTransform;
            int chain = CheckChain(ct, stop, ch->chain);
            if (chain == 2 || (ch->body && (!ch->body->rb || ch->body->rb->Internal_Handle() != ch->body))) {
                rebuild = true;
            } else if (!ch->body && stop == nullptr) {
                // Static: the chain reaches the root; a body added above turns it into a child.
                owner = nullptr;
                if (chain == 1 || ct.WorldVersion() != ch->staticVersion) {
                    if (BodyAbove(ct)) rebuild = true;
                    else if (AbsV(ct.lossyScale()) != ch->scale) rebuild = true;
                    else { BuildChain(ct, nullptr, ch->chain); PlaceSingle(*ch); }
                }
            } else if (chain == 1) {
                if (AbsV(ct.lossyScale()) != ch->scale) rebuild = true;
                else {
                    BuildChain(ct, ch->ownerTransform, ch->chain);
                    btTransform ownerPose = PoseOf(*ch->ownerTransform);
                    Vector3 offset = Vector3::Scale(CenterOf(*c), ct.lossyScale());
                    ch->localToBody = ownerPose.inverse() * PoseOf(ct) * btTransform(btQuaternion::getIdentity(), ToBt(offset));
                    if (ch->object) PlaceSingle(*ch);
                    else ch->body->shapeDirty = true;
                }
            }
            if (!rebuild) {
                if (c->Internal_ShapeDirty() || ParamsOf(*c) != ch->params || c->isTrigger() != ch->trigger ||
                    c->gameObject().layer() != ch->layer)
                    rebuild = true;
                else if (ch->meshPtr) {
                    auto* mc = static_cast<MeshCollider*>(c);
                    std::shared_ptr<Mesh> now = mc->Internal_ResolveMesh();
                    if (now.get() != ch->meshPtr || now->version() != ch->meshVersion) rebuild = true;
                }
            }
            if (!rebuild) continue;
        }
        if (ch) RemoveCollider(*c, !wanted);
        if (!wanted) continue;
        // (Re)create.
        owner = BodyAbove(ct);
        BodyHandle* bh = owner ? owner->Internal_Handle() : nullptr;
        if (owner && (!bh || bh->world != this)) continue;  // its body is left out (or not synced): so is the collider
        auto nch = std::make_unique<ColliderHandle>();
        ch = nch.get();
        ch->world = this;
        ch->collider = c;
        ch->serial = m_NextSerial++;
        ch->body = bh;
        ch->ownerTransform = bh ? &owner->transform() : nullptr;
        ch->trigger = c->isTrigger();
        ch->layer = c->gameObject().layer();
        ch->params = ParamsOf(*c);
        BuildChain(ct, ch->ownerTransform, ch->chain);
        c->Internal_ClearShapeDirty();
        c->Internal_SetHandle(ch);
        m_Colliders.push_back(std::move(nch));
        if (!BuildShape(*ch)) continue;  // kept as a record so the report is not repeated
        const PhysicMaterial& mat = c->material();
        if (ch->trigger || !bh) {
            ch->tag.kind = ObjectTag::Single;
            ch->tag.collider = ch;
            ch->object = std::make_unique<btCollisionObject>();
            ch->object->setCollisionShape(ch->shape.get());
            ch->object->setUserPointer(&ch->tag);
            ch->object->setFriction(mat.dynamicFriction);
            ch->object->setRestitution(mat.bounciness);
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (ch->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            if (bh) {
                flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
                ch->object->setActivationState(DISABLE_DEACTIVATION);
                ch->object->setIgnoreCollisionCheck(bh->body.get(), true);
                bh->triggers.push_back(ch);
            }
            ch->object->setCollisionFlags(flags);
            PlaceSingle(*ch);
            AddSingleToWorld(*ch);
        } else {
            bh->children.push_back(ch);
            bh->shapeDirty = true;
        }
    }
}

void PhysicsWorld::RebuildCompound(BodyHandle& h) {
    h.shapeDirty = false;
    bool wasIn = h.inWorld;
    if (wasIn) RemoveBodyFromWorld(h);
    btTransform objectPose = h.body->getWorldTransform() * h.ObjectToCom().inverse();
    btVector3 oldCom = h.body->getCenterOfMassPosition();
    std::sort(h.children.begin(), h.children.end(),
              [](const ColliderHandle* a, const ColliderHandle* b) { return a->serial < b->serial; });
    if (!h.rb->Internal_CenterOfMassSet()) {
        // Without a designer's centre of mass, use the volume-weighted centre of the shapes.
        Vector3 sum;
        float total = 0;
        for (ColliderHandle* c : h.children) {
            btVector3 mn, mx;
            c->shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 e = mx - mn;
            float vol = std::max(1e-6f, e.x() * e.y() * e.z());
            sum += FromBt(c->localToBody.getOrigin()) * vol;
            total += vol;
        }
        h.com = total > 0 ? sum / total : Vector3{};
        Vector3 sc = AbsV(h.rb->transform().lossyScale());
        h.rb->m_CenterOfMass = Vector3(sc.x > 0 ? h.com.x / sc.x : 0, sc.y > 0 ? h.com.y / sc.y : 0,
                                       sc.z > 0 ? h.com.z / sc.z : 0);
    }
    h.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(h.children.size()));
    for (size_t i = 0; i < h.children.size(); ++i) {
        h.children[i]->childIndex = static_cast<int>(i);
        h.compound->addChildShape(h.ObjectToCom().inverse() * h.children[i]->localToBody, h.children[i]->shape.get());
    }
    if (h.children.empty()) {
        h.body->setCollisionShape(h.empty.get());
    } else {
        h.body->setCollisionShape(h.compound.get());
        const PhysicMaterial& mat = h.children[0]->collider->material();
        h.body->setFriction(mat.dynamicFriction);
        h.body->setRestitution(mat.bounciness);
    }
    btTransform pose = objectPose * h.ObjectToCom();
    btVector3 v = h.body->getLinearVelocity() + h.body->getAngularVelocity().cross(pose.getOrigin() - oldCom);
    h.body->setCenterOfMassTransform(pose);
    h.body->setLinearVelocity(v);
    ++h.comVersion;
    h.sharesDirty = true;
    ApplyMassProperties(h);
    if (wasIn || !h.inWorld) AddBodyToWorld(h);
    for (ColliderHandle* t : h.triggers) PlaceSingle(*t);
}

void PhysicsWorld::RemoveCollider(Collider& c, bool deliverExits) {
    ColliderHandle* ch = c.Internal_Handle();
    if (!ch || ch->world != this) return;
    if (deliverExits) DeliverExitsFor(ch);
    else DropPairsFor(ch);
    if (ch->object) RemoveSingleFromWorld(*ch);
    if (BodyHandle* b = ch->body) {
        auto& kids = b->children;
        auto it = std::find(kids.begin(), kids.end(), ch);
        if (it != kids.end()) {
            kids.erase(it);
            // The compound still points at the shape: rebuild before it goes.
            RebuildCompound(*b);
        }
        auto& trs = b->triggers;
        trs.erase(std::remove(trs.begin(), trs.end(), ch), trs.end());
    }
    c.Internal_SetHandle(nullptr);
    c.Internal_MarkShapeDirty();
    for (auto it = m_Colliders.begin(); it != m_Colliders.end(); ++it)
        if (it->get() == ch) { m_Colliders.erase(it); break; }
}

ColliderHandle* PhysicsWorld::ColliderOf(const btCollisionObject* obj, int childIndex) const {
    if (!obj) return nullptr;
    auto* tag = static_cast<const ObjectTag*>(obj->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ObjectTag::Single) return tag->collider;
    const BodyHandle* b = tag->body;
    if (!b || b->children.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size())) return b->children[static_cast<size_t>(childIndex)];
    return b->children[0];
}

// ---- destruction -------------------------------------------------------------------------------

void PhysicsWorld::OnDestroyed(Object& obj) {
    auto handleComponent = [this](Component* comp) {
        if (auto* c = dynamic_cast<Collider*>(comp)) RemoveCollider(*c, true);
        else if (auto* rb = dynamic_cast<Rigidbody*>(comp)) RemoveBody(*rb, true);
        else if (auto* w = dynamic_cast<WheelCollider*>(comp)) RemoveWheel(*w);
        else if (auto* j = dynamic_cast<Joint*>(comp)) RemoveJoint(*j);
    };
    if (auto* go = dynamic_cast<GameObject*>(&obj)) {
        std::vector<GameObject*> stack{go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            for (auto& comp : g->Components()) handleComponent(comp.get());
            for (int i = 0; i < g->transform().childCount(); ++i) stack.push_back(&g->transform().GetChild(i)->gameObject());
        }
    } else if (auto* comp = dynamic_cast<Component*>(&obj)) {
        handleComponent(comp);
    }
}

// ---- stepping ---------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (std::fabs(dt - m_LastDt) > 1e-7f) {
        m_LastDt = dt;
        for (auto& b : m_Bodies) ApplyBodyFlags(*b);
    }
    Sync();
    for (auto& b : m_Bodies) {
        b->preVelocity = b->body->getLinearVelocity();
        b->preAngular = b->body->getAngularVelocity();
    }
    m_Stepping = true;
    m_World->stepSimulation(dt, 0, dt);
    WriteBack();
    RecordStepPoses();
    UpdateFollowingTriggers();
    CheckJoints(dt);
    CollectContacts(dt);
    m_Stepping = false;
    DispatchContacts();
}

void PhysicsWorld::WriteBack() {
    // Nested bodies: a parent's write moves its children, so children are written after parents.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& hp : m_Bodies) {
            BodyHandle& h = *hp;
            if (!h.inWorld || h.rb->isKinematic()) continue;
            if (h.body->getActivationState() == ISLAND_SLEEPING && pass == 0) continue;
            const bool nested = InsideAnotherBody(*h.rb);
            if (pass == 1 && !nested) continue;
            btTransform objectPose = h.body->getWorldTransform() * h.ObjectToCom().inverse();
            Vector3 p = FromBt(objectPose.getOrigin());
            Quaternion q = FromBt(objectPose.getRotation());
            if (!p.IsFinite() || !q.IsFinite()) {
                ReportOnce(h.rb, "[" + h.rb->gameObject().Name() + "] Rigidbody reached a state that is not finite: it was reset to rest");
                h.body->setLinearVelocity(btVector3(0, 0, 0));
                h.body->setAngularVelocity(btVector3(0, 0, 0));
                TeleportBody(h);
                continue;
            }
            h.rb->transform().SetPositionAndRotation(p, q);
        }
    }
    // Reading the pose brings the transform's world matrix up to date, so the version seen next
    // step changes only if someone else moves the object (a clean matrix bumps on every change).
    for (auto& hp : m_Bodies)
        if (hp->inWorld) {
            (void)hp->rb->transform().localToWorldMatrix();
            hp->writtenVersion = hp->rb->transform().WorldVersion();
        }
}

// ---- drawing between steps ---------------------------------------------------------------------
//
// Steps come at 50 a second and frames at the display's rate, so a fast car drawn at its step pose
// moves in uneven strides. An interpolated body's object is shown between its last two step poses,
// as far along as game time is past the last step (a step's lag, evenly paced). Before the next
// step it goes back to its true pose, so steps, fixed updates and contacts never see the blend. An
// object that someone moves while it is shown keeps that move: the next step takes it as a teleport.

namespace {
bool DrawnBetweenSteps(const BodyHandle& h) {
    if (!h.inWorld || h.rb->isKinematic() || h.rb->interpolation() != RigidbodyInterpolation::Interpolate) return false;
    return !InsideAnotherBody(*h.rb);  // that one moves with its parent body
}
} // namespace

void PhysicsWorld::RecordStepPoses() {
    for (auto& hp : m_Bodies) {
        BodyHandle& h = *hp;
        if (!DrawnBetweenSteps(h)) {
            h.hasStepPoses = false;
            continue;
        }
        const Transform& t = h.rb->transform();
        const Vector3 p = t.position();
        const Quaternion q = t.rotation();
        if (h.hasStepPoses) {
            h.prevPos = h.lastPos;
            h.prevRot = h.lastRot;
        } else {
            h.prevPos = p;
            h.prevRot = q;
        }
        h.lastPos = p;
        h.lastRot = q;
        h.hasStepPoses = true;
    }
}

void PhysicsWorld::RestoreStepPose(BodyHandle& h) {
    if (!h.shownBetween) return;
    h.shownBetween = false;
    Transform& t = h.rb->transform();
    if (t.WorldVersion() != h.shownVersion) {
        h.hasStepPoses = false;  // moved while shown: that move stands
        return;
    }
    t.SetPositionAndRotation(h.lastPos, h.lastRot);
    (void)t.localToWorldMatrix();
    h.writtenVersion = t.WorldVersion();
}

void PhysicsWorld::RestoreStepPoses() {
    for (auto& hp : m_Bodies) RestoreStepPose(*hp);
}

void PhysicsWorld::ShowBetweenSteps(float alpha) {
    if (!std::isfinite(alpha)) return;
    alpha = Mathf::Clamp01(alpha);
    for (auto& hp : m_Bodies) {
        BodyHandle& h = *hp;
        if (!h.hasStepPoses || !DrawnBetweenSteps(h)) continue;
        Transform& t = h.rb->transform();
        // Moved by someone since the step (or since the last blend): leave it where it was put.
        const uint64_t expected = h.shownBetween ? h.shownVersion : h.writtenVersion;
        if (t.WorldVersion() != expected) continue;
        if (h.shownBetween && h.shownAlpha == alpha) continue;  // a frame without game time
        t.SetPositionAndRotation(Vector3::Lerp(h.prevPos, h.lastPos, alpha),
                                 Quaternion::Slerp(h.prevRot, h.lastRot, alpha));
        (void)t.localToWorldMatrix();
        h.shownVersion = t.WorldVersion();
        h.writtenVersion = h.shownVersion;
        h.shownBetween = true;
        h.shownAlpha = alpha;
    }
}

void PhysicsWorld::UpdateFollowingTriggers() {
    for (auto& hp : m_Bodies)
        for (ColliderHandle* t : hp->triggers) PlaceSingle(*t);
}

// ---- contacts ----------------------------------------------------------------------------------

void PhysicsWorld::CollectContacts(float dt) {
    (void)dt;
    for (auto& [key, pair] : m_Pairs) {
        pair.touching = false;
        pair.points.clear();
        pair.impulse = {};
    }
    int n = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = m_Dispatcher->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > 0.01f) continue;
            ColliderHandle* c0 = ColliderOf(o0, pt.m_index0);
            ColliderHandle* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->body && c0->body == c1->body) continue;
            if (c0->trigger && c1->trigger) continue;
            bool swap = c0->serial > c1->serial;
            ColliderHandle* a = swap ? c1 : c0;
            ColliderHandle* b = swap ? c0 : c1;
            ContactPair& pair = m_Pairs[{a->serial, b->serial}];
            pair.a = a;
            pair.b = b;
            pair.trigger = a->trigger || b->trigger;
            pair.touching = true;
            if (pair.trigger) continue;
            // Bullet's normal points from body1 towards body0.
            btVector3 nToA = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            ContactPoint cp;
            cp.point = FromBt(point);
            cp.normal = FromBt(nToA);
            cp.separation = pt.getDistance();
            cp.thisCollider = a->collider;
            cp.otherCollider = b->collider;
            pair.points.push_back(cp);
            btVector3 imp0 = pt.m_normalWorldOnB * pt.m_appliedImpulse + pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                             pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2;
            pair.impulse += FromBt(swap ? -imp0 : imp0);
            // Velocities from before the step: the speed of approach, not what the solver left.
            auto velocityAt = [&](const btCollisionObject* o) {
                const btRigidBody* rb = btRigidBody::upcast(o);
                auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
                if (!rb || !tag || tag->kind != ObjectTag::Body || !tag->body) return btVector3(0, 0, 0);
                return tag->body->preVelocity + tag->body->preAngular.cross(point - rb->getCenterOfMassPosition());
            };
            const btCollisionObject* oa = swap ? o1 : o0;
            const btCollisionObject* ob = swap ? o0 : o1;
            if (pair.points.size() == 1) pair.relativeVelocity = FromBt(velocityAt(ob) - velocityAt(oa));
        }
    }
}

namespace {

enum class Call { Enter, Stay, Exit, TriggerEnter, TriggerExit };

void CollectTargets(Collider& self, uint32_t bit, std::vector<Ref<Behaviour>>& out) {
    out.clear();
    auto add = [&](GameObject& go) {
        for (auto& comp : go.Components()) {
            auto* b = dynamic_cast<Behaviour*>(comp.get());
            if (b && b->IsAlive() && (b->CallbackMask() & bit) && b->isActiveAndEnabled()) out.emplace_back(b);
        }
    };
    add(self.gameObject());
    Rigidbody* rb = self.Internal_Handle() && self.Internal_Handle()->body ? self.Internal_Handle()->body->rb : nullptr;
    if (rb && &rb->gameObject() != &self.gameObject()) add(rb->gameObject());
}

struct PendingCall {
    Call call;
    Ref<Collider> self, other;
    Collision record;
};

Collision MakeRecord(const ContactPair& p, bool selfIsA) {
    Collision c;
    ColliderHandle* self = selfIsA ? p.a : p.b;
    ColliderHandle* other = selfIsA ? p.b : p.a;
    c.collider = other->collider;
    c.rigidbody = other->body ? other->body->rb : nullptr;
    c.gameObject = &other->collider->gameObject();
    c.thisCollider = self->collider;
    c.contacts = p.points;
    if (!selfIsA)
        for (ContactPoint& cp : c.contacts) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
    c.impulse = selfIsA ? p.impulse : -p.impulse;
    c.relativeVelocity = selfIsA ? p.relativeVelocity : -p.relativeVelocity;
    return c;
}

void Deliver(std::vector<PendingCall>& calls) {
    std::vector<Ref<Behaviour>> targets;
    for (PendingCall& pc : calls) {
        Collider* self = pc.self.Get();
        Collider* other = pc.other.Get();
        if (!self) continue;
        bool trigger = pc.call == Call::TriggerEnter || pc.call == Call::TriggerExit;
        if (trigger && !other) continue;
        CollectTargets(*self, trigger ? kCbTrigger : kCbCollision, targets);
        for (auto& t : targets) {
            Behaviour* b = t.Get();
            if (!b) continue;
            switch (pc.call) {
            case Call::Enter: b->OnCollisionEnter(pc.record); break;
            case Call::Stay: b->OnCollisionStay(pc.record); break;
            case Call::Exit: b->OnCollisionExit(pc.record); break;
            case Call::TriggerEnter: if (Collider* o = pc.other.Get()) b->OnTriggerEnter(*o); break;
            case Call::TriggerExit: if (Collider* o = pc.other.Get()) b->OnTriggerExit(*o); break;
            }
        }
    }
}

void QueuePair(std::vector<PendingCall>& calls, const ContactPair& p, Call call, bool toA, bool toB) {
    Call trig = call == Call::Exit ? Call::TriggerExit : Call::TriggerEnter;
    if (p.trigger && call == Call::Stay) return;
    if (toA) calls.push_back({p.trigger ? trig : call, Ref<Collider>(p.a->collider), Ref<Collider>(p.b->collider),
                              p.trigger ? Collision{} : MakeRecord(p, true)});
    if (toB) calls.push_back({p.trigger ? trig : call, Ref<Collider>(p.b->collider), Ref<Collider>(p.a->collider),
                              p.trigger ? Collision{} : MakeRecord(p, false)});
}

} // namespace

void PhysicsWorld::DispatchContacts() {
    std::vector<PendingCall> calls;
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        ContactPair& p = it->second;
        if (p.touching) {
            QueuePair(calls, p, p.begun ? Call::Stay : Call::Enter, true, true);
            p.begun = true;
            ++it;
        } else {
            if (p.begun) QueuePair(calls, p, Call::Exit, true, true);
            it = m_Pairs.erase(it);
        }
    }
    Deliver(calls);
    // Joint-break notices come after the contact calls, to the behaviours of the joint's object.
    auto broken = std::move(m_BrokenJoints);
    m_BrokenJoints.clear();
    for (auto& [owner, force] : broken) {
        GameObject* go = owner.Get();
        if (!go) continue;
        std::vector<Ref<Behaviour>> targets;
        for (auto& comp : go->Components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && b->IsAlive() && b->isActiveAndEnabled())
                targets.emplace_back(b);
        for (auto& t : targets)
            if (Behaviour* b = t.Get()) b->OnJointBreak(force);
    }
}

void PhysicsWorld::DeliverExitsFor(ColliderHandle* ch) {
    std::vector<PendingCall> calls;
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        ContactPair& p = it->second;
        if (p.a == ch || p.b == ch) {
            // Only the survivor hears of the end; the going collider is past its calls.
            if (p.begun) {
                p.points.clear();
                QueuePair(calls, p, Call::Exit, p.a != ch, p.b != ch);
            }
            it = m_Pairs.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_Stepping) Deliver(calls);
}

void PhysicsWorld::DropPairsFor(ColliderHandle* ch) {
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        if (it->second.a == ch || it->second.b == ch) it = m_Pairs.erase(it);
        else ++it;
    }
}

// ---- queries -----------------------------------------------------------------------------------

namespace {

uint32_t EffectiveMask(int layerMask) {
    // The default mask leaves out the "Ignore Raycast" layer.
    if (layerMask == Physics::kDefaultRaycastLayers) return ~(1u << Physics::kIgnoreRaycastLayer);
    return static_cast<uint32_t>(layerMask);
}

struct RayFilter {
    const PhysicsWorld* world;
    uint32_t mask;
    bool triggers;
    const btCollisionObject* ignore;
    bool Accept(const btCollisionObject* obj, int child, ColliderHandle*& out) const {
        if (obj == ignore) return false;
        ColliderHandle* ch = world->ColliderOf(obj, child);
        if (!ch || !ch->collider->IsAlive()) return false;
        if (ch->trigger && !triggers) return false;
        if (!((1u << ch->layer) & mask)) return false;
        out = ch;
        return true;
    }
};

struct ClosestRay : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    ColliderHandle* best = nullptr;
    btVector3 normal, point, from, to;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return obj != filter.ignore && (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & filter.mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderHandle* ch = nullptr;
        if (!filter.Accept(r.m_collisionObject, child, ch)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = ch;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = from.lerp(to, r.m_hitFraction);
        return r.m_hitFraction;
    }
};

struct AllRay : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    btVector3 from, to;
    std::vector<std::pair<float, RaycastHit>> hits;
    float length = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & filter.mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderHandle* ch = nullptr;
        if (!filter.Accept(r.m_collisionObject, child, ch)) return 1.0f;
        m_collisionObject = r.m_collisionObject;
        RaycastHit h;
        h.collider = ch->collider;
        h.rigidbody = ch->body ? ch->body->rb : nullptr;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = FromBt(n.normalized());
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        h.distance = r.m_hitFraction * length;
        // One hit per collider: the nearest.
        for (auto& e : hits)
            if (e.second.collider == h.collider) {
                if (h.distance < e.second.distance) e = {h.distance, h};
                return 1.0f;
            }
        hits.push_back({h.distance, h});
        return 1.0f;
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    RayFilter filter;
    ColliderHandle* best = nullptr;
    btVector3 normal, point;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & filter.mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderHandle* ch = nullptr;
        if (!filter.Accept(r.m_hitCollisionObject, child, ch)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        best = ch;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

// Ray against a box in the box's own frame, in double precision. Bullet casts a ray at a box as
// a convex sweep whose tolerance grows with the box: on a ground box kilometres long the hit
// wanders by centimetres and its normal tilts, which a wheel's spring feels as bumps. The slab
// test is exact at any size. A ray that starts inside the box does not hit it.
bool RayBox(const btVector3& from, const btVector3& to, const btTransform& pose, const btVector3& half,
            btScalar& fraction, btVector3& normal) {
    const btMatrix3x3& b = pose.getBasis();
    const btVector3& c = pose.getOrigin();
    double o[3], d[3];
    const double rel[3] = {double(from.x()) - c.x(), double(from.y()) - c.y(), double(from.z()) - c.z()};
    const double seg[3] = {double(to.x()) - from.x(), double(to.y()) - from.y(), double(to.z()) - from.z()};
    for (int a = 0; a < 3; ++a) {
        // Local axis a is column a of the basis.
        o[a] = rel[0] * b[0][a] + rel[1] * b[1][a] + rel[2] * b[2][a];
        d[a] = seg[0] * b[0][a] + seg[1] * b[1][a] + seg[2] * b[2][a];
    }
    double tEnter = -1e300, tExit = 1e300;
    int axis = -1;
    double side = 0;
    for (int a = 0; a < 3; ++a) {
        const double h = half[a];
        if (std::fabs(d[a]) < 1e-300) {
            if (o[a] < -h || o[a] > h) return false;
            continue;
        }
        double t0 = (-h - o[a]) / d[a], t1 = (h - o[a]) / d[a];
        double s = -1;  // entering through the −a face
        if (t0 > t1) { std::swap(t0, t1); s = 1; }
        if (t0 > tEnter) { tEnter = t0; axis = a; side = s; }
        tExit = std::min(tExit, t1);
    }
    if (axis < 0 || tEnter > tExit || tEnter < 0 || tEnter > 1) return false;
    fraction = static_cast<btScalar>(tEnter);
    normal = b.getColumn(axis) * static_cast<btScalar>(side);
    return true;
}

// Passes a compound child's hits on with the child's index, as Bullet's own compound cast does.
struct ChildRayResult : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback* parent = nullptr;
    int child = -1;
    ChildRayResult(btCollisionWorld::RayResultCallback* p, int i) : parent(p), child(i) {
        m_closestHitFraction = p->m_closestHitFraction;
        m_flags = p->m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        r.m_localShapeInfo = &info;
        btScalar f = parent->addSingleResult(r, normalInWorld);
        m_closestHitFraction = parent->m_closestHitFraction;
        return f;
    }
};

void RayShape(const btVector3& from, const btVector3& to, const btCollisionObject* obj, const btCollisionShape* shape,
              const btTransform& pose, btCollisionWorld::RayResultCallback& cb, int child) {
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btScalar fraction;
        btVector3 normal;
        if (!RayBox(from, to, pose, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), fraction, normal))
            return;
        if (fraction > cb.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr, normal, fraction);
        cb.addSingleResult(r, true);
        return;
    }
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* cs = compound->getChildShape(i);
            btTransform childPose = pose * compound->getChildTransform(i);
            btVector3 lo, hi;
            cs->getAabb(childPose, lo, hi);
            btScalar param = 1;
            btVector3 n;
            if (!btRayAabb(from, to, lo, hi, param, n) && !TestPointAgainstAabb2(lo, hi, from)) continue;
            RayShape(from, to, obj, cs, childPose, cb, i);
        }
        return;
    }
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    if (child >= 0) {
        ChildRayResult forward(&cb, child);
        btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(obj), shape, pose, forward);
    } else {
        btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(obj), shape, pose, cb);
    }
}

// Bullet's broadphase walk with our own per-object cast (RayShape).
struct RayWalk : btBroadphaseRayCallback {
    btVector3 from, to;
    btCollisionWorld::RayResultCallback* cb = nullptr;
    RayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) : from(f), to(t), cb(&c) {
        btVector3 dir = (t - f).normalized();
        for (int a = 0; a < 3; ++a) {
            m_rayDirectionInverse[a] = dir[a] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[a];
            m_signs[a] = m_rayDirectionInverse[a] < 0;
        }
        m_lambda_max = dir.dot(t - f);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (cb->m_closestHitFraction == btScalar(0)) return false;
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (cb->needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
            RayShape(from, to, obj, obj->getCollisionShape(), obj->getWorldTransform(), *cb, -1);
        return true;
    }
};

void CastRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
    RayWalk walk(from, to, cb);
    world.getBroadphase()->rayTest(from, to, walk);
}

bool PrepareRay(Vector3 origin, Vector3& dir, float& maxDistance) {
    if (!origin.IsFinite() || !dir.IsFinite() || std::isnan(maxDistance)) return false;
    float len = dir.Magnitude();
    if (len < 1e-8f) return false;
    dir = dir / len;
    maxDistance = Mathf::Min(maxDistance, 1e6f);
    return maxDistance > 0;
}

} // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 dir, float maxDistance, int layerMask, bool hitTriggers,
                           RaycastHit& hit, const btCollisionObject* ignore) {
    hit = RaycastHit{};
    if (!PrepareRay(origin, dir, maxDistance)) return false;
    SyncForQuery();
    ClosestRay cb;
    // Boxes are cast exactly (RayBox); for the other convex shapes GJK stays closer than the
    // default sub-simplex cast.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.filter = {this, EffectiveMask(layerMask), hitTriggers, ignore};
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * maxDistance);
    CastRay(*m_World, cb.from, cb.to, cb);
    if (!cb.best) return false;
    hit.collider = cb.best->collider;
    hit.rigidbody = cb.best->body ? cb.best->body->rb : nullptr;
    hit.point = FromBt(cb.point);
    hit.normal = FromBt(cb.normal.normalized());
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, int layerMask) {
    if (!PrepareRay(origin, dir, maxDistance)) return {};
    SyncForQuery();
    AllRay cb;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.filter = {this, EffectiveMask(layerMask), false, nullptr};
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * maxDistance);
    cb.length = maxDistance;
    CastRay(*m_World, cb.from, cb.to, cb);
    std::sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<RaycastHit> out;
    for (auto& e : cb.hits) out.push_back(e.second);
    return out;
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance, int layerMask,
                              RaycastHit& hit) {
    hit = RaycastHit{};
    if (!PrepareRay(origin, dir, maxDistance) || !(radius > 0) || !std::isfinite(radius)) return false;
    SyncForQuery();
    btSphereShape sphere(radius);
    ClosestSweep cb;
    cb.filter = {this, EffectiveMask(layerMask), false, nullptr};
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
    m_World->convexSweepTest(&sphere, from, to, cb);
    if (!cb.best) return false;
    hit.collider = cb.best->collider;
    hit.rigidbody = cb.best->body ? cb.best->body->rb : nullptr;
    hit.point = FromBt(cb.point);
    hit.normal = FromBt(cb.normal.normalized());
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask) {
    std::vector<Collider*> out;
    if (!center.IsFinite() || !(radius > 0) || !std::isfinite(radius)) return out;
    SyncForQuery();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Cb : btCollisionWorld::ContactResultCallback {
        RayFilter filter;
        const btCollisionObject* probe = nullptr;
        std::vector<Collider*>* out = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & filter.mask) != 0;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            bool firstIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            int child = firstIsProbe ? i1 : i0;
            if (cp.getDistance() > 0) return 0;
            ColliderHandle* ch = nullptr;
            if (!filter.Accept(other, child, ch)) return 0;
            if (std::find(out->begin(), out->end(), ch->collider) == out->end()) out->push_back(ch->collider);
            return 0;
        }
    } cb;
    cb.filter = {this, EffectiveMask(layerMask), false, nullptr};
    cb.probe = &probe;
    cb.out = &out;
    m_World->contactTest(&probe, cb);
    return out;
}

} // namespace tg
