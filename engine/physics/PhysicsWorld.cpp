// The Bullet-backed world: its life, keeping Bullet in step with the scene (each concept in its
// own file: bodies, colliders, wheels, joints), the step, and writing poses back.
//
// Frames: Bullet keeps a body's frame at its centre of mass. We keep the object's pose as the
// authority: body transform = object pose · translate(com), and every compound child sits at
// translate(−com) · (child pose relative to the object). Moving the centre of mass therefore
// shifts the children and the body frame together and leaves the object where it is.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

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

bool InsideAnotherBody(const Rigidbody& rb) {
    const Transform* parent = rb.transform().parent();
    return parent && parent->gameObject().GetComponentInParent<Rigidbody>();
}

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
        b->stepped = true;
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
            // A body runs away when a force beyond reason (an absurd spring, mass or push) flings it:
            // its pose or velocity stops being a number, its speed squared no longer fits a float
            // (every speed read from it would be infinite), or the world drops it from the
            // simulation because its bounds overflowed (it would then hang where it is with that
            // velocity for ever). It goes back to rest where it was written last.
            const bool runaway = !p.IsFinite() || !q.IsFinite() ||
                                 !std::isfinite(h.body->getLinearVelocity().length2()) ||
                                 !std::isfinite(h.body->getAngularVelocity().length2()) ||
                                 h.body->getActivationState() == DISABLE_SIMULATION;
            if (runaway) {
                ReportOnce(h.rb, "[" + h.rb->gameObject().Name() + "] Rigidbody reached a state that is not finite: it was reset to rest");
                h.body->setLinearVelocity(btVector3(0, 0, 0));
                h.body->setAngularVelocity(btVector3(0, 0, 0));
                h.body->forceActivationState(h.wheels.empty() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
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

} // namespace tg
