// Colliders in the Bullet world: building shapes, placing statics and triggers, the compound of
// a body's colliders, and mapping Bullet objects back to colliders.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

namespace {

// Rigidbody nearest at or above `t`, searching the raw hierarchy (inactive objects are skipped by
// the caller, which only asks for active colliders).
Rigidbody* BodyAbove(const Transform& t) { return t.gameObject().GetComponentInParent<Rigidbody>(); }

// Records the transforms from `from` up to, but not including, `stop`; a null `stop` walks to the
// root. CheckChain repeats the same walk, so it must be given the same `stop` as the chain was
// built with.
void BuildChain(const Transform& from, const Transform* stop, std::vector<ChainLink>& chain) {
    chain.clear();
    for (const Transform* t = &from; t && t != stop; t = t->parent())
        chain.push_back({const_cast<Transform*>(t), t->localPosition(), t->localRotation(), t->localScale()});
}

// 0: chain unchanged; 1: same transforms but a local pose moved; 2: the hierarchy changed.
int CheckChain(const Transform& from, const Transform* stop, const std::vector<ChainLink>& chain) {
    const Transform* t = &from;
    int result = 0;
    // Walks up in step with the recorded links. If the hierarchy has become shorter, t is null
    // here, which differs from the recorded transform and returns 2 before t is read.
    for (const ChainLink& l : chain) {
        if (t != l.transform) return 2;
        // A moved pose does not end the walk, because a link further up may still show a changed
        // hierarchy, and 2 outranks 1.
        if (l.localPosition != t->localPosition() || l.localRotation != t->localRotation() ||
            l.localScale != t->localScale())
            result = 1;
        t = t->parent();
    }
    // The walk has to end exactly at `stop`. A root A that was put under B still matches its one
    // link, but t is then B instead of null, so the result is 2.
    return t == stop ? result : 2;
}

} // namespace

// Expects `body`, `ownerTransform` and `described` to be filled in. On false, `shape` is null and
// the handle must not be given to Bullet; on true, `shape` and `localToBody` are both set.
bool PhysicsWorld::BuildShape(ColliderHandle& ch) {
    ++m_ShapeEpoch;
    Collider& c = *ch.collider;
    // Sizes use the absolute scale, so a mirrored object gets the same dimensions. SyncColliders
    // compares against this stored value to see whether the shape has to be built again.
    Vector3 scale = AbsV(c.transform().lossyScale());
    ch.scale = scale;
    // The order matters: a triangle shape points at `meshArray`, which points into the vertex and
    // index vectors, and a height field points into `heights`. The users go before the data they
    // read.
    ch.shape.reset();
    ch.meshArray.reset();
    ch.meshVertices.clear();
    ch.meshIndices.clear();
    ch.heights.clear();
    ch.meshPtr = nullptr;
    const std::string& name = c.gameObject().Name();
    auto finite = [](float v) { return std::isfinite(v); };
    const ShapeDescription& d = ch.described;
    Vector3 center = d.center;
    if (!center.IsFinite()) {
        ReportOnce(&c, "[" + name + "] collider centre is not finite: the collider is left out");
        return false;
    }
    // The signed scale is needed here, unlike for sizes: a centre at x = 1 under a scale of -2
    // belongs at -2, on the mirrored side.
    Vector3 offset = Vector3::Scale(center, c.transform().lossyScale());  // shape offset in the object's unscaled frame
    switch (d.kind) {
    case ShapeDescription::Kind::Box: {
        // Bullet takes half extents: size (2, 1, 4) under scale (1, 3, 1) gives (1, 1.5, 2).
        Vector3 half = Vector3::Scale(AbsV(d.size), scale) * 0.5f;
        if (!half.IsFinite() || !(half.x > 0) || !(half.y > 0) || !(half.z > 0)) {
            ReportOnce(&c, "[" + name + "] BoxCollider size must be above 0 on every axis: the collider is left out");
            return false;
        }
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        float minHalf = std::min({half.x, half.y, half.z});
        // The margin is capped at a fifth of the thinnest half extent so that it cannot swallow a
        // thin box: a half extent of 0.05 gets 0.01, and from 0.2 upwards the margin stays 0.04.
        box->setMargin(std::min(0.04f, minHalf * 0.2f));
        ch.shape = std::move(box);
        break;
    }
    case ShapeDescription::Kind::Sphere: {
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1, 2,
        // 3) becomes 1.5.
        float r = std::fabs(d.radius) * std::max({scale.x, scale.y, scale.z});
        if (!finite(r) || !(r > 0)) {
            ReportOnce(&c, "[" + name + "] SphereCollider radius must be above 0: the collider is left out");
            return false;
        }
        ch.shape = std::make_unique<btSphereShape>(r);
        break;
    }
    case ShapeDescription::Kind::Capsule: {
        int axis = Mathf::Clamp(d.direction, 0, 2);
        float axisScale = scale[axis];
        // The two axes across the capsule, found by wrapping round: for axis 1 these are 2 and 0.
        // The larger one scales the radius, as a capsule's cross-section stays round.
        float radialScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        float r = std::fabs(d.radius) * radialScale;
        // Bullet's capsule height is the straight part without the caps, while the described
        // height includes them. Height 2 with radius 0.5 leaves 1; a height below the diameter
        // leaves 0, which is a sphere.
        float cyl = std::max(0.0f, std::fabs(d.height) * axisScale - 2.0f * r);
        if (!finite(r) || !finite(cyl) || !(r > 0)) {
            ReportOnce(&c, "[" + name + "] CapsuleCollider radius must be above 0: the collider is left out");
            return false;
        }
        if (axis == 0) ch.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 1) ch.shape = std::make_unique<btCapsuleShape>(r, cyl);
        else ch.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        break;
    }
    case ShapeDescription::Kind::Mesh: {
        std::shared_ptr<Mesh> mesh = static_cast<MeshCollider&>(c).Internal_ResolveMesh();
        if (!mesh || !mesh->IsValid()) {
            ReportOnce(&c, "[" + name + "] MeshCollider has no usable mesh (none, or degenerate): the collider is left out");
            return false;
        }
        // Noted before the checks for degenerate meshes, so that a rejected mesh is tried again
        // once SyncColliders sees another mesh or a new version.
        ch.meshPtr = mesh.get();
        ch.meshVersion = mesh->version();
        Vector3 signedScale = c.transform().lossyScale();
        Bounds bounds;
        bool first = true;
        for (const Vector3& v : mesh->vertices) {
            // The scale is baked into the vertices, so the Bullet shape needs no scaling of its
            // own. It keeps its sign, so that a mirrored object gets a mirrored mesh.
            Vector3 sv = Vector3::Scale(v, signedScale);
            ch.meshVertices.push_back(ToBt(sv));
            if (first) { bounds = Bounds(sv, Vector3::Zero()); first = false; }
            else bounds.Encapsulate(sv);
        }
        Vector3 size = bounds.Size();
        // Counts the axes along which the mesh has practically no extent. One flat axis is a sheet
        // and is accepted for a hull; two or three mean a line or a point.
        int flatAxes = (size.x < 1e-4f) + (size.y < 1e-4f) + (size.z < 1e-4f);
        // Bullet's triangle mesh shape is meant for objects that do not move, so a collider with a
        // body gets a convex hull even if it did not ask for one.
        bool moving = ch.body != nullptr || d.convex;
        if (moving) {
            if (flatAxes >= 2) {
                ReportOnce(&c, "[" + name + "] MeshCollider mesh is degenerate (no area): the collider is left out");
                return false;
            }
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounds update, which would otherwise run for every point;
            // the call after the loop does it once.
            for (const btVector3& v : ch.meshVertices) hull->addPoint(v, false);
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            // A fifth of the smallest extent, at most 0.04. The floor of 1e-3 keeps a flat sheet
            // from getting a zero margin: it gets 0.0002.
            hull->setMargin(std::min(0.04f, 0.2f * std::max(1e-3f, std::min({size.x, size.y, size.z}))));
            // Counted after optimizeConvexHull, which can drop points, so this judges the points
            // that remain rather than the mesh's vertex count.
            if (hull->getNumPoints() < 3) {
                ReportOnce(&c, "[" + name + "] MeshCollider mesh is degenerate (no area): the collider is left out");
                return false;
            }
            ch.shape = std::move(hull);
        } else {
            for (const auto& sub : mesh->subMeshes) {
                // The bound `i + 2` leaves out an incomplete triangle at the end of a submesh
                // instead of reading past it.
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
            // Bullet keeps pointers to these vectors and does not copy them. They must not be
            // resized or freed while the shape lives, which is why they are members of the handle.
            // The strides are three ints for a triangle and one whole btVector3 for a vertex.
            ch.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(ch.meshIndices.size() / 3), ch.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(ch.meshVertices.size()), &ch.meshVertices[0][0], static_cast<int>(sizeof(btVector3)));
            ch.shape = std::make_unique<btBvhTriangleMeshShape>(ch.meshArray.get(), true);
        }
        break;
    }
    case ShapeDescription::Kind::Terrain: {
        const TerrainData* grid = static_cast<TerrainCollider&>(c).terrainData.get();
        // A missing grid or a negative resolution gives 0. The cast comes first so that the
        // product is computed in size_t and cannot overflow an int.
        size_t count = grid ? static_cast<size_t>(std::max(0, grid->resolution)) * std::max(0, grid->resolution) : 0;
        // The resolution must be at least 2 because the cell size below divides by resolution - 1.
        // Surplus heights are allowed and ignored.
        bool ok = grid && grid->resolution >= 2 && grid->resolution <= TerrainData::kMaxResolution && grid->heights.size() >= count && grid->size.x > 0 && grid->size.z > 0 &&
                  std::isfinite(grid->size.x) && std::isfinite(grid->size.z);
        // Runs after the size check has passed, so every index is inside `heights`.
        if (ok)
            for (size_t i = 0; i < count; ++i) ok = ok && std::isfinite(grid->heights[i]);
        if (!ok) {
            ReportOnce(&c, "[" + name + "] TerrainCollider needs resolution 2 … 4097, resolution² finite heights and a positive size: the collider is left out");
            return false;
        }
        if (ch.body) {
            ReportOnce(&c, "[" + name + "] TerrainCollider on a moving body is not supported: the collider is left out");
            return false;
        }
        // Bullet reads the heights through a pointer for as long as the shape lives, so the handle
        // keeps its own copy, out of reach of later edits to the terrain data.
        ch.heights.assign(grid->heights.begin(), grid->heights.begin() + static_cast<long>(count));
        auto [mn, mx] = std::minmax_element(ch.heights.begin(), ch.heights.end());
        float minH = *mn, maxH = *mx;
        // Level ground would give bounds without thickness. Heights that are all 5 are given the
        // range 5 to 5.001.
        if (maxH - minH < 1e-3f) maxH = minH + 1e-3f;
        auto hf = std::make_unique<btHeightfieldTerrainShape>(grid->resolution, grid->resolution, ch.heights.data(), 1.0f,
                                                              minH, maxH, 1, PHY_FLOAT, true);
        // Bullet's grid has a spacing of 1, so the scaling carries the cell size. A size of 200
        // with resolution 101 has 100 cells, each 2 wide before the object's scale.
        hf->setLocalScaling(btVector3(grid->size.x / (grid->resolution - 1) * scale.x, scale.y,
                                      grid->size.z / (grid->resolution - 1) * scale.z));
        // Bullet centres the grid on its bounds; our grid starts at the object's origin. Flipped
        // quad edges split every cell along (x0, z0)–(x1, z1), as TerrainData::SampleHeight does.
        offset = Vector3(grid->size.x * 0.5f * scale.x, (minH + maxH) * 0.5f * scale.y, grid->size.z * 0.5f * scale.z);
        ch.shape = std::move(hf);
        break;
    }
    case ShapeDescription::Kind::None:
        return false;
    }
    // Pose relative to the owner's object frame (unscaled), before the centre-of-mass shift.
    Transform& ct = c.transform();
    // The offset is a pure translation. For a collider without a body, localToBody is relative to
    // its own transform, and PlaceSingle supplies the world pose.
    btTransform shapeLocal(btQuaternion::getIdentity(), ToBt(offset));
    if (ch.body) {
        btTransform owner = PoseOf(*ch.ownerTransform);
        // Goes from the shape to the collider, to the world and back into the owner's frame. The
        // centre of mass is left out on purpose: RebuildCompound can then move it without touching
        // this pose.
        ch.localToBody = owner.inverse() * PoseOf(ct) * shapeLocal;
    } else {
        ch.localToBody = shapeLocal;
    }
    ch.shape->setUserPointer(&ch);
    return true;
}

// Moves a collider's own Bullet object to where it belongs now. Solid colliders on a body have no
// such object and return at once, since they move with the compound.
void PhysicsWorld::PlaceSingle(ColliderHandle& ch) {
    if (!ch.object) return;
    btTransform pose;
    if (ch.body && ch.body->body) {
        // A trigger on a body follows the body's object pose.
        btTransform owner = ch.body->body->getWorldTransform() * ch.body->ObjectToCom().inverse();
        pose = owner * ch.localToBody;
    } else {
        // Remembers the transform's version along with the pose, so that SyncColliders can tell an
        // unmoved static from a moved one without comparing matrices.
        pose = PoseOf(ch.collider->transform()) * ch.localToBody;
        ch.staticVersion = ch.collider->transform().WorldVersion();
    }
    ch.object->setWorldTransform(pose);
    ch.object->setInterpolationWorldTransform(pose);
    // Refreshes the broadphase box at once, so that queries made before the next step find the
    // object at its new place. An object still outside the world gets its box when it is added.
    if (ch.inWorld) m_World->updateSingleAabb(ch.object.get());
}

void PhysicsWorld::AddSingleToWorld(ColliderHandle& ch) {
    if (ch.inWorld || !ch.object) return;
    // The collision group is one bit per layer, so layer 3 becomes 8. The layer must therefore be
    // a valid bit position in an int.
    m_World->addCollisionObject(ch.object.get(), 1 << ch.layer, CollisionMaskFor(ch.layer));
    ch.inWorld = true;
}

void PhysicsWorld::RemoveSingleFromWorld(ColliderHandle& ch) {
    if (!ch.inWorld || !ch.object) return;
    // Advances the same counter as BuildShape, so a value saved earlier no longer matches once a
    // collider has left the world.
    ++m_ShapeEpoch;
    m_World->removeCollisionObject(ch.object.get());
    ch.inWorld = false;
}

// Brings the handles in line with the registered colliders. An unchanged collider costs a few
// comparisons, a moved one gets a new pose, and any other change removes the handle and makes a
// new one. Solid colliders on bodies merely mark the body dirty, leaving the compound to
// RebuildCompound.
void PhysicsWorld::SyncColliders() {
    auto& reg = PhysicsRegistry::Get();
    // Goes by index because RemoveCollider can run exit callbacks, and an iterator would not
    // survive the list growing meanwhile.
    for (size_t i = 0; i < reg.colliders.size(); ++i) {
        Collider* c = reg.colliders[i];
        ColliderHandle* ch = c->Internal_Handle();
        // A handle made by another world belongs to that world and is left alone.
        if (ch && ch->world != this) continue;
        bool wanted = c->IsAlive() && c->enabled() && InWorldScene(c->gameObject());
        Transform& ct = c->transform();
        Rigidbody* owner = nullptr;
        bool rebuild = false;
        if (wanted && ch) {
            // Fast path: the same hierarchy up to the same body; only local poses may have moved.
            const Transform* stop = ch->ownerTransform;
            int chain = CheckChain(ct, stop, ch->chain);
            // A body that is gone, or that has a newer handle, makes the stored owner useless even
            // though the hierarchy above the collider looks the same.
            if (chain == 2 || (ch->body && (!ch->body->rb || ch->body->rb->Internal_Handle() != ch->body))) {
                rebuild = true;
            } else if (!ch->body && stop == nullptr) {
                // Static: the chain reaches the root; a body added above turns it into a child.
                owner = nullptr;
                if (chain == 1 || ct.WorldVersion() != ch->staticVersion) {
                    // A plain move just places the object again. The scale is part of the built
                    // shape, so a different one needs a rebuild; so does a body above, as the
                    // collider may then have to join its compound.
                    if (BodyAbove(ct)) rebuild = true;
                    else if (AbsV(ct.lossyScale()) != ch->scale) rebuild = true;
                    else { BuildChain(ct, nullptr, ch->chain); PlaceSingle(*ch); }
                }
            } else if (chain == 1) {
                if (AbsV(ct.lossyScale()) != ch->scale) rebuild = true;
                else {
                    // Records the new poses, or the same move would be found again at the next
                    // sync.
                    BuildChain(ct, ch->ownerTransform, ch->chain);
                    btTransform ownerPose = PoseOf(*ch->ownerTransform);
                    Vector3 offset = Vector3::Scale(ch->described.center, ct.lossyScale());
                    // Must agree with the pose at the end of BuildShape. The centre is enough for
                    // the offset here, since terrain, which has its own, is refused on a body.
                    ch->localToBody = ownerPose.inverse() * PoseOf(ct) * btTransform(btQuaternion::getIdentity(), ToBt(offset));
                    // A trigger has its own object and can be moved directly. A solid child's pose
                    // is baked into the compound, so the body has to rebuild it.
                    if (ch->object) PlaceSingle(*ch);
                    else ch->body->shapeDirty = true;
                }
            }
            if (!rebuild) {
                if (c->Internal_ShapeDirty() || c->DescribeShape() != ch->described || c->isTrigger() != ch->trigger ||
                    c->gameObject().layer() != ch->layer)
                    rebuild = true;
                else if (ch->meshPtr) {
                    auto* mc = static_cast<MeshCollider*>(c);
                    std::shared_ptr<Mesh> now = mc->Internal_ResolveMesh();
                    // The version catches a mesh edited in place, which the pointer alone would
                    // not show.
                    if (now.get() != ch->meshPtr || now->version() != ch->meshVersion) rebuild = true;
                }
            }
            if (!rebuild) continue;
        }
        // Exit calls are sent when the collider really goes. A rebuild drops its pairs silently,
        // and because the new handle has a new serial, a contact that persists is reported as an
        // enter again.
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
        // Serials rise with creation. They key the contact pairs and order a body's children, so
        // both are independent of memory addresses.
        ch->serial = m_NextSerial++;
        ch->body = bh;
        ch->ownerTransform = bh ? &owner->transform() : nullptr;
        ch->trigger = c->isTrigger();
        ch->layer = c->gameObject().layer();
        ch->described = c->DescribeShape();
        BuildChain(ct, ch->ownerTransform, ch->chain);
        c->Internal_ClearShapeDirty();
        // The collider holds a plain pointer; m_Colliders owns the handle, and RemoveCollider
        // clears the pointer before freeing it.
        c->Internal_SetHandle(ch);
        m_Colliders.push_back(std::move(nch));
        if (!BuildShape(*ch)) continue;  // kept as a record so the report is not repeated
        const PhysicMaterial& mat = c->material();
        // Triggers get their own object even on a body, because the flag that turns off contact
        // response applies to a whole Bullet object and not to one child of a compound.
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
            // A trigger on a body moves with it, so it is kinematic instead of static and is kept
            // from falling asleep. It ignores its own body, which it would otherwise overlap all
            // the time.
            if (bh) {
                flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
                ch->object->setActivationState(DISABLE_DEACTIVATION);
                ch->object->setIgnoreCollisionCheck(bh->body.get(), true);
                bh->triggers.push_back(ch);
            }
            ch->object->setCollisionFlags(flags);
            // A collider without a body never moves under physics: resting, it is tested only
            // against awake bodies, never against the other still colliders it overlaps (walls
            // standing in the ground, a trigger across a road), which would cost a narrow-phase
            // test per pair every step for nothing.
            if (!bh) ch->object->setActivationState(ISLAND_SLEEPING);
            // Placed before it is added, so that the broadphase first sees it at its real
            // position.
            PlaceSingle(*ch);
            AddSingleToWorld(*ch);
        } else {
            bh->children.push_back(ch);
            bh->shapeDirty = true;
        }
    }
}

// Builds the body's compound from its children and exchanges it without moving the object, even if
// the centre of mass shifts. Every child must have a shape, which SyncColliders ensures by adding
// a child after BuildShape has succeeded.
void PhysicsWorld::RebuildCompound(BodyHandle& h) {
    h.shapeDirty = false;
    bool wasIn = h.inWorld;
    if (wasIn) RemoveBodyFromWorld(h);
    // Taken before `com` changes, because ObjectToCom depends on it; afterwards the object's old
    // pose could no longer be worked out.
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
            // The weight is the volume of the shape's bounding box, with a floor so that a flat
            // shape still counts. Volumes 1 at x = 0 and 3 at x = 4 put the centre at x = 3.
            float vol = std::max(1e-6f, e.x() * e.y() * e.z());
            sum += FromBt(c->localToBody.getOrigin()) * vol;
            total += vol;
        }
        h.com = total > 0 ? sum / total : Vector3{};
        // `com` is in world-sized units along the object's axes, while the rigidbody's own value
        // is before scaling: 3 under a scale of 2 is stored as 1.5. A zero scale gives 0 instead
        // of a division by zero.
        Vector3 sc = AbsV(h.rb->transform().lossyScale());
        h.rb->m_CenterOfMass = Vector3(sc.x > 0 ? h.com.x / sc.x : 0, sc.y > 0 ? h.com.y / sc.y : 0,
                                       sc.z > 0 ? h.com.z / sc.z : 0);
    }
    // This frees the old compound while the body still points at it, so setCollisionShape has to
    // follow before Bullet uses the body again.
    h.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(h.children.size()));
    for (size_t i = 0; i < h.children.size(); ++i) {
        // The index must be the same in `children` and in the compound, as ColliderOf uses it to
        // turn a Bullet child index back into a collider.
        h.children[i]->childIndex = static_cast<int>(i);
        h.compound->addChildShape(h.ObjectToCom().inverse() * h.children[i]->localToBody, h.children[i]->shape.get());
    }
    if (h.children.empty()) {
        h.body->setCollisionShape(h.empty.get());
    } else {
        h.body->setCollisionShape(h.compound.get());
        // Bullet keeps one friction and one restitution per body, so the child with the lowest
        // serial decides for all.
        const PhysicMaterial& mat = h.children[0]->collider->material();
        h.body->setFriction(mat.dynamicFriction);
        h.body->setRestitution(mat.bounciness);
    }
    btTransform pose = objectPose * h.ObjectToCom();
    // The body's centre is now another point of the same turning object, so its velocity differs
    // by the spin times the shift. Spinning at (0, 2, 0) with a shift of (1, 0, 0) adds (0, 0,
    // -2).
    btVector3 v = h.body->getLinearVelocity() + h.body->getAngularVelocity().cross(pose.getOrigin() - oldCom);
    h.body->setCenterOfMassTransform(pose);
    h.body->setLinearVelocity(v);
    ++h.comVersion;
    h.sharesDirty = true;
    ApplyMassProperties(h);
    // A body that was outside the world is handed over too, so this also serves as its first
    // insertion.
    if (wasIn || !h.inWorld) AddBodyToWorld(h);
    for (ColliderHandle* t : h.triggers) PlaceSingle(*t);
}

// Frees the collider's handle. Before that, everything that points at it has to let go: the
// contact pairs, the Bullet world, the body's lists and the collider itself.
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
    // Makes sure that a later sync cannot take the collider's shape for up to date.
    c.Internal_MarkShapeDirty();
    // Erasing destroys the handle with its shape and object, so `ch` must not be used after this.
    for (auto it = m_Colliders.begin(); it != m_Colliders.end(); ++it)
        if (it->get() == ch) { m_Colliders.erase(it); break; }
}

// Turns a Bullet object and child index into a collider, or null if the object has no tag or its
// body no children. Single objects ignore the index.
ColliderHandle* PhysicsWorld::ColliderOf(const btCollisionObject* obj, int childIndex) const {
    if (!obj) return nullptr;
    auto* tag = static_cast<const ObjectTag*>(obj->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ObjectTag::Single) return tag->collider;
    const BodyHandle* b = tag->body;
    if (!b || b->children.empty()) return nullptr;
    // An index outside the list, such as the -1 Bullet uses for no child, falls back to the first
    // child.
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size())) return b->children[static_cast<size_t>(childIndex)];
    return b->children[0];
}

} // namespace tg
