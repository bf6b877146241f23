// Contacts and triggers: Bullet's manifolds become contact pairs after each step, and the pairs
// become enter, stay and exit calls on the behaviours of both objects.

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

// Marks every known pair as not touching, then marks those that Bullet still reports. Pairs left
// unmarked are the ones DispatchContacts ends, so it has to run after this.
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
            // Bullet keeps points whose surfaces have already parted a little. A gap of 0.02 is
            // skipped here, while 0.005 or an overlap of -0.003 counts as touching.
            if (pt.getDistance() > 0.01f) continue;
            ColliderHandle* c0 = ColliderOf(o0, pt.m_index0);
            ColliderHandle* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Parts of one body, such as a trigger and a solid child, do not report each other.
            if (c0->body && c0->body == c1->body) continue;
            if (c0->trigger && c1->trigger) continue;
            // Bullet may name the two objects in either order. Sorting by serial gives one key for
            // both: 7 with 3 and 3 with 7 are the same pair, with 3 as `a`.
            bool swap = c0->serial > c1->serial;
            ColliderHandle* a = swap ? c1 : c0;
            ColliderHandle* b = swap ? c0 : c1;
            ContactPair& pair = m_Pairs[{a->serial, b->serial}];
            pair.a = a;
            pair.b = b;
            pair.trigger = a->trigger || b->trigger;
            pair.touching = true;
            // A trigger pair needs nothing beyond the touching flag, as its calls carry no contact
            // record.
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
            // The impulse on body0: the normal part plus friction along its two directions. It is
            // turned round below if `a` is body1, and summed over all points of the pair.
            btVector3 imp0 = pt.m_normalWorldOnB * pt.m_appliedImpulse + pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                             pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2;
            pair.impulse += FromBt(swap ? -imp0 : imp0);
            // Velocities from before the step: the speed of approach, not what the solver left.
            auto velocityAt = [&](const btCollisionObject* o) {
                const btRigidBody* rb = btRigidBody::upcast(o);
                auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
                // Anything that is not a body of ours, such as a static collider, counts as
                // standing still.
                if (!rb || !tag || tag->kind != ObjectTag::Body || !tag->body) return btVector3(0, 0, 0);
                return tag->body->preVelocity + tag->body->preAngular.cross(point - rb->getCenterOfMassPosition());
            };
            const btCollisionObject* oa = swap ? o1 : o0;
            const btCollisionObject* ob = swap ? o0 : o1;
            // Taken at the first point, as the velocity of `b` seen from `a`: if `a` moves at +10
            // towards a resting `b`, the result is -10.
            if (pair.points.size() == 1) pair.relativeVelocity = FromBt(velocityAt(ob) - velocityAt(oa));
        }
    }
}

namespace {

// There is no stay call for triggers; QueuePair drops it.
enum class Call { Enter, Stay, Exit, TriggerEnter, TriggerExit };

// Gathers the active behaviours that want this kind of call, on the collider's object and on its
// body's object. They are held as Refs because a callback may destroy the next one in the list.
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
    // Skipped when the collider sits on the body's own object, whose behaviours would otherwise be
    // called twice.
    if (rb && &rb->gameObject() != &self.gameObject()) add(rb->gameObject());
}

// Holds its own record and Refs rather than the pair, which may be erased before the call is made.
struct PendingCall {
    Call call;
    Ref<Collider> self, other;
    Collision record;
};

// A pair is stored as seen from `a`. For `b` the normals, impulse and relative velocity change
// sign and the two colliders swap: an impulse of (0, 5, 0) on `a` is (0, -5, 0) on `b`.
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

// Targets are looked up just before each call and every Ref is resolved again, so a behaviour or
// collider that an earlier callback destroyed or disabled is passed over.
void Deliver(std::vector<PendingCall>& calls) {
    std::vector<Ref<Behaviour>> targets;
    for (PendingCall& pc : calls) {
        Collider* self = pc.self.Get();
        Collider* other = pc.other.Get();
        if (!self) continue;
        bool trigger = pc.call == Call::TriggerEnter || pc.call == Call::TriggerExit;
        // Trigger calls pass the other collider by reference, so they need it alive. Collision
        // calls pass the record and go ahead without it.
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

// Queues a call for either side or both. DeliverExitsFor uses the two flags to leave out the
// collider that is going.
void QueuePair(std::vector<PendingCall>& calls, const ContactPair& p, Call call, bool toA, bool toB) {
    Call trig = call == Call::Exit ? Call::TriggerExit : Call::TriggerEnter;
    if (p.trigger && call == Call::Stay) return;
    if (toA) calls.push_back({p.trigger ? trig : call, Ref<Collider>(p.a->collider), Ref<Collider>(p.b->collider),
                              p.trigger ? Collision{} : MakeRecord(p, true)});
    if (toB) calls.push_back({p.trigger ? trig : call, Ref<Collider>(p.b->collider), Ref<Collider>(p.a->collider),
                              p.trigger ? Collision{} : MakeRecord(p, false)});
}

} // namespace

// Compares this step's touching with what was already announced: a new pair enters, a known one
// stays, a parted one exits and is erased. Calls are delivered after the loop, because a callback
// may remove a collider and so change m_Pairs under the iterator.
void PhysicsWorld::DispatchContacts() {
    std::vector<PendingCall> calls;
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        ContactPair& p = it->second;
        if (p.touching) {
            QueuePair(calls, p, p.begun ? Call::Stay : Call::Enter, true, true);
            p.begun = true;
            ++it;
        } else {
            // CollectContacts has already emptied the points and the impulse, so an exit carries
            // neither; the relative velocity is still that of the last touch.
            if (p.begun) QueuePair(calls, p, Call::Exit, true, true);
            it = m_Pairs.erase(it);
        }
    }
    Deliver(calls);
    // Joint-break notices come after the contact calls, to the behaviours of the joint's object.
    auto broken = std::move(m_BrokenJoints);
    // A moved-from container has no guaranteed content. Clearing it also lets breaks recorded
    // during these callbacks start a fresh list.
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
                // The contact is over, so the survivor's exit record should not list old points.
                p.points.clear();
                QueuePair(calls, p, Call::Exit, p.a != ch, p.b != ch);
            }
            it = m_Pairs.erase(it);
        } else {
            ++it;
        }
    }
    // In the middle of a step the pairs are still erased, but no behaviour code is run.
    if (!m_Stepping) Deliver(calls);
}

// Removes the pairs without any calls, for a collider that is about to be rebuilt. They hold plain
// pointers to its handle and must be gone before it is freed.
void PhysicsWorld::DropPairsFor(ColliderHandle* ch) {
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        if (it->second.a == ch || it->second.b == ch) it = m_Pairs.erase(it);
        else ++it;
    }
}

} // namespace tg
