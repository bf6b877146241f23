// Queries: rays (closest and all), sphere casts and sphere overlaps against the world.

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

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

// A ray at a still triangle mesh through a wheel's patch: the triangles around the ray are
// gathered from the mesh's tree when the ray leaves the patch's box (or the mesh, its pose or the
// world's shapes changed), and tested with Bullet's own triangle test, in the tree's order, and
// reported as Bullet's mesh cast reports them. Every triangle that can meet the ray overlaps the
// ray's box, which lies inside the patch's, so the closest hit is the one the tree walk finds.
constexpr btScalar kPatchMargin = 0.75f;  // m the patch's box reaches past the ray's
constexpr btScalar kPatchLeadSteps = 8;    // steps of the patch's lead it reaches ahead
constexpr btScalar kPatchMaxLead = 20;     // m, at most

void RayMeshPatch(const btVector3& from, const btVector3& to, const btCollisionObject* obj,
                  const btBvhTriangleMeshShape* mesh, btCollisionWorld::RayResultCallback& cb, GroundPatch& patch,
                  uint64_t epoch) {
    const btTransform& pose = obj->getWorldTransform();
    const btTransform toLocal = pose.inverse();
    const btVector3 a = toLocal * from, b = toLocal * to;
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    const bool inside = lo.x() >= patch.lo.x() && lo.y() >= patch.lo.y() && lo.z() >= patch.lo.z() &&
                        hi.x() <= patch.hi.x() && hi.y() <= patch.hi.y() && hi.z() <= patch.hi.z();
    if (!(patch.object == obj && patch.shape == mesh && patch.epoch == epoch && patch.pose == pose && inside)) {
        patch.object = obj;
        patch.shape = mesh;
        patch.epoch = epoch;
        patch.pose = pose;
        const btVector3 margin(kPatchMargin, kPatchMargin, kPatchMargin);
        btVector3 ahead = toLocal.getBasis() * patch.lead * kPatchLeadSteps;
        if (!(ahead.length2() < kPatchMaxLead * kPatchMaxLead)) ahead.setZero();  // a flung wheel gathers around it only
        patch.lo = lo - margin;
        patch.hi = hi + margin;
        patch.lo.setMin(lo + ahead - margin);
        patch.hi.setMax(hi + ahead + margin);
        patch.corners.clear();
        patch.bounds.clear();
        patch.parts.clear();
        patch.indices.clear();
        struct Gather : btTriangleCallback {
            GroundPatch* p = nullptr;
            void processTriangle(btVector3* t, int part, int index) override {
                p->corners.insert(p->corners.end(), {t[0], t[1], t[2]});
                // Bullet's triangle test accepts a hit a little outside the triangle (its edge
                // tolerance, 1e-4 of the triangle's size), and the hit point carries the rounding
                // of the coordinates; the box is grown past both, so a ray whose box misses it
                // cannot hit the triangle.
                btVector3 lo = t[0], hi = t[0];
                for (int k = 1; k < 3; ++k) { lo.setMin(t[k]); hi.setMax(t[k]); }
                const btVector3 size = hi - lo;
                const btScalar extent = btMax(size.x(), btMax(size.y(), size.z()));
                const btScalar reach = btMax(btMax(btFabs(lo.x()), btFabs(hi.x())),
                                             btMax(btMax(btFabs(lo.y()), btFabs(hi.y())), btMax(btFabs(lo.z()), btFabs(hi.z()))));
                const btScalar grow = btScalar(1e-3) * extent + btScalar(1e-5) * (reach + 1);
                const btVector3 g(grow, grow, grow);
                p->bounds.insert(p->bounds.end(), {lo - g, hi + g});
                p->parts.push_back(part);
                p->indices.push_back(index);
            }
        } gather;
        gather.p = &patch;
        mesh->processAllTriangles(&gather, patch.lo, patch.hi);
    }
    struct Report : btTriangleRaycastCallback {
        btCollisionWorld::RayResultCallback* result;
        const btCollisionObject* object;
        const btTransform* pose;
        Report(const btVector3& f, const btVector3& t, unsigned int flags, btCollisionWorld::RayResultCallback* r,
               const btCollisionObject* o, const btTransform* p)
            : btTriangleRaycastCallback(f, t, flags), result(r), object(o), pose(p) {}
        btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int index) override {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = part;
            info.m_triangleIndex = index;
            btCollisionWorld::LocalRayResult r(object, &info, pose->getBasis() * normalLocal, fraction);
            return result->addSingleResult(r, true);
        }
    } report(a, b, cb.m_flags, &cb, obj, &pose);
    report.m_hitFraction = cb.m_closestHitFraction;
    // Most of the patch lies beside the ray: only triangles whose grown box meets the ray's box
    // are tested, still in the tree's order.
    for (size_t i = 0; i < patch.parts.size(); ++i) {
        const btVector3& tlo = patch.bounds[2 * i];
        const btVector3& thi = patch.bounds[2 * i + 1];
        if (hi.x() < tlo.x() || lo.x() > thi.x() || hi.y() < tlo.y() || lo.y() > thi.y() || hi.z() < tlo.z() || lo.z() > thi.z())
            continue;
        report.processTriangle(&patch.corners[3 * i], patch.parts[i], patch.indices[i]);
    }
}

// Bullet's broadphase walk with our own per-object cast (RayShape), or a wheel's patch for a
// still triangle mesh.
struct RayWalk : btBroadphaseRayCallback {
    btVector3 from, to;
    btCollisionWorld::RayResultCallback* cb = nullptr;
    GroundPatch* patch = nullptr;
    uint64_t epoch = 0;
    RayWalk() = default;
    RayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) { Aim(f, t, c); }
    void Aim(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) {
        from = f;
        to = t;
        cb = &c;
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
        if (!cb->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
        const btCollisionShape* shape = obj->getCollisionShape();
        if (patch && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && obj->isStaticObject())
            RayMeshPatch(from, to, obj, static_cast<const btBvhTriangleMeshShape*>(shape), *cb, *patch, epoch);
        else
            RayShape(from, to, obj, shape, obj->getWorldTransform(), *cb, -1);
        return true;
    }
    // The broadphase walk's test of one leaf: the walk reaches the leaf exactly when this holds
    // (its parents' boxes hold the leaf's, so they pass whenever it does).
    bool Reaches(const btDbvtNode* leaf) const {
        const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
        btScalar tmin = 1;
        return btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, tmin, 0, m_lambda_max);
    }
};

void CastRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
             GroundPatch* patch = nullptr, uint64_t epoch = 0) {
    RayWalk walk(from, to, cb);
    walk.patch = patch;
    walk.epoch = epoch;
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

namespace {

void AimClosest(PhysicsWorld* world, ClosestRay& cb, Vector3 origin, Vector3 dir, float maxDistance, int layerMask,
                bool hitTriggers, const btCollisionObject* ignore) {
    // Boxes are cast exactly (RayBox); for the other convex shapes GJK stays closer than the
    // default sub-simplex cast.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.filter = {world, EffectiveMask(layerMask), hitTriggers, ignore};
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * maxDistance);
}

bool ClosestHit(const ClosestRay& cb, float maxDistance, RaycastHit& hit) {
    if (!cb.best) return false;
    hit.collider = cb.best->collider;
    hit.rigidbody = cb.best->body ? cb.best->body->rb : nullptr;
    hit.point = FromBt(cb.point);
    hit.normal = FromBt(cb.normal.normalized());
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

// Gathers the leaves a box meets, in the order of the broadphase's own walk (both walk the tree
// depth first, second child first).
struct LeafList : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    std::vector<const btDbvtNode*>* out = nullptr;
    explicit LeafList(std::vector<const btDbvtNode*>& o) : out(&o) {}
    void Process(const btDbvtNode* leaf) { out->push_back(leaf); }
};

} // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 dir, float maxDistance, int layerMask, bool hitTriggers,
                           RaycastHit& hit, const btCollisionObject* ignore, GroundPatch* patch) {
    hit = RaycastHit{};
    if (!PrepareRay(origin, dir, maxDistance)) return false;
    SyncForQuery();
    ClosestRay cb;
    AimClosest(this, cb, origin, dir, maxDistance, layerMask, hitTriggers, ignore);
    CastRay(*m_World, cb.from, cb.to, cb, patch, m_ShapeEpoch);
    return ClosestHit(cb, maxDistance, hit);
}

// The rays of a group lie close together (a body's wheels): one walk of each broadphase tree
// with their common box gathers the objects near them, and each ray is tried against the ones its
// own walk would reach, in that walk's order (the broadphase's two trees in turn, each depth
// first), so every ray finds what Raycast finds, ties between objects included.
void PhysicsWorld::RaycastGroup(GroupRay* rays, size_t count, const btCollisionObject* ignore) {
    constexpr size_t kMost = 8;
    if (count > kMost) {
        for (size_t first = 0; first < count; first += kMost) RaycastGroup(rays + first, std::min(kMost, count - first), ignore);
        return;
    }
    SyncForQuery();
    ClosestRay cbs[kMost];
    RayWalk walks[kMost];
    bool live[kMost];
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        GroupRay& r = rays[i];
        r.hit = RaycastHit{};
        r.got = false;
        live[i] = PrepareRay(r.origin, r.dir, r.maxDistance);
        if (!live[i]) continue;
        AimClosest(this, cbs[i], r.origin, r.dir, r.maxDistance, r.layerMask, false, ignore);
        walks[i].Aim(cbs[i].from, cbs[i].to, cbs[i]);
        walks[i].patch = r.patch;
        walks[i].epoch = m_ShapeEpoch;
        lo.setMin(cbs[i].from);
        lo.setMin(cbs[i].to);
        hi.setMax(cbs[i].from);
        hi.setMax(cbs[i].to);
        any = true;
    }
    if (!any) return;
    // Grown past the rounding of the walk's slab test, which may pass a leaf the segment only grazes.
    const btVector3 far = lo.absolute(), near = hi.absolute();
    const btScalar reach = btMax(btMax(btMax(far.x(), far.y()), far.z()), btMax(btMax(near.x(), near.y()), near.z()));
    const btScalar grow = btScalar(0.01) + btScalar(1e-5) * reach;
    const btVector3 g(grow, grow, grow);
    const btDbvtVolume box = btDbvtVolume::FromMM(lo - g, hi + g);
    auto* broadphase = static_cast<btDbvtBroadphase*>(m_Broadphase.get());
    for (const btDbvt& set : broadphase->m_sets) {
        m_RayLeaves.clear();
        LeafList list(m_RayLeaves);
        set.collideTV(set.m_root, box, list);
        for (size_t i = 0; i < count; ++i) {
            if (!live[i]) continue;
            for (const btDbvtNode* leaf : m_RayLeaves)
                if (walks[i].Reaches(leaf)) walks[i].process(static_cast<const btBroadphaseProxy*>(leaf->data));
        }
    }
    for (size_t i = 0; i < count; ++i)
        if (live[i]) rays[i].got = ClosestHit(cbs[i], rays[i].maxDistance, rays[i].hit);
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
