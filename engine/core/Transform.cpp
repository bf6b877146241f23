// Transforms. The world matrix, rotation and scale are cached behind one dirty flag; a change
// marks the subtree dirty once (a dirty node's descendants are always dirty, so the walk stops
// at the first node that already is), and nothing is recomputed until someone reads it.

#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"

namespace tg {

// Keeps a local pose per node and derives world values from it on demand. Setters write the local
// pose, the world-space ones after converting through the parent, and then mark the subtree dirty;
// getters go through UpdateWorld, which refreshes ancestors first. A clean node is thus expected
// to have clean ancestors, and MarkDirty depends on that. SetParent relinks the node, restores its
// world pose if asked, then lets Runtime move the tree between scenes and switch activation, in
// that order.
TG_REGISTER_COMPONENT(Transform);


// The version rises only on the change from clean to dirty: two writes with no world read between
// them count as one.
void Transform::MarkDirty() {
    if (m_WorldDirty) return;
    m_WorldDirty = true;
    ++m_WorldVersion;
    for (Transform* c : m_Children) c->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!m_WorldDirty) return;
    Matrix4x4 local = Matrix4x4::TRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    if (m_Parent) {
        // Reading the parent's matrix first also refreshes its cached rotation and scale, which
        // the next two lines read directly. In another order they could pick up stale values.
        m_World = m_Parent->localToWorldMatrix() * local;
        m_WorldRotation = (m_Parent->m_WorldRotation * m_LocalRotation).Normalized();
        // A component-wise product, so skew from a rotated child under uneven scale shows in the
        // matrix but not here.
        m_WorldScale = Vector3::Scale(m_Parent->m_WorldScale, m_LocalScale);
    } else {
        m_World = local;
        m_WorldRotation = m_LocalRotation;
        m_WorldScale = m_LocalScale;
    }
    m_WorldDirty = false;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return m_World;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(m_Parent ? m_Parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return m_WorldRotation;
}

void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(m_Parent ? (m_Parent->rotation().Inverse() * q).Normalized() : q);
}

Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return m_WorldScale;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetLocalPosition(Vector3 p) {
    m_LocalPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    m_LocalRotation = q;
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    m_LocalScale = s;
    MarkDirty();
}

Vector3 Transform::TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
Vector3 Transform::TransformDirection(Vector3 d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }

// A local delta is turned but not scaled: one unit forward moves one world unit even at scale 2.
void Transform::Translate(Vector3 delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulerDeg, bool worldSpace) {
    Quaternion q = Quaternion::Euler(eulerDeg);
    // Multiplying on the left turns about world axes, on the right about the object's own;
    // normalizing stops rounding from building up.
    if (worldSpace) SetRotation((q * rotation()).Normalized());
    else SetLocalRotation((m_LocalRotation * q).Normalized());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angleDeg) {
    Quaternion q = Quaternion::AngleAxis(angleDeg, axis);
    SetPosition(point + q * (position() - point));
    SetRotation((q * rotation()).Normalized());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
    Vector3 d = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

// ---- hierarchy ----------------------------------------------------------------------------

void Transform::Internal_Detach() {
    if (!m_Parent) return;
    auto& sib = m_Parent->m_Children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    m_Parent = nullptr;
    // The local pose is kept, so the world pose can jump; SetParent saves it before calling this.
    MarkDirty();
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == m_Parent) return;
    // A cycle would make the parent walks in root and IsChildOf endless.
    if (newParent && newParent->IsChildOf(*this)) {
        Debug::LogError("[{0}] cannot become a child of itself or of its own descendant {1}", gameObject().Name(),
                        newParent->gameObject().Name());
        return;
    }
    GameObject& go = gameObject();
    // With no new parent the object stays in its scene. Crossing between live and non-live is
    // refused unless something is under construction.
    Scene* toScene = newParent ? newParent->gameObject().scene() : go.scene();
    if (toScene && go.scene() && toScene->Internal_Live() != go.scene()->Internal_Live() &&
        Runtime::Get().constructionDepth == 0) {
        TG_ASSERT(false, "an object cannot move between a template and a live scene: Instantiate the template");
        return;
    }
    // Taken before the relink, since a new parent can change it; lifecycle calls follow only when
    // the two readings differ.
    bool wasActive = go.activeInHierarchy();
    Vector3 worldPos;
    Quaternion worldRot;
    Vector3 worldScale;
    if (keepWorld) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    Internal_Detach();
    m_Parent = newParent;
    if (newParent) newParent->m_Children.push_back(this);
    if (keepWorld) {
        if (newParent) {
            Vector3 ps = newParent->lossyScale();
            // A zero parent scale cannot be divided out, so the world value is kept: 6 under 2
            // gives 3, 6 under 0 gives 6.
            auto div = [](float a, float b) { return b != 0 ? a / b : a; };
            m_LocalPosition = newParent->InverseTransformPoint(worldPos);
            m_LocalRotation = (newParent->rotation().Inverse() * worldRot).Normalized();
            m_LocalScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            m_LocalPosition = worldPos;
            m_LocalRotation = worldRot;
            m_LocalScale = worldScale;
        }
    }
    m_WorldDirty = false;  // force the walk below to reach every descendant
    MarkDirty();
    Runtime& rt = Runtime::Get();
    // Scene and pose are settled before activation changes, so callbacks run from it see the final
    // state.
    if (toScene && toScene != go.scene()) rt.MoveTree(go, toScene);
    bool isActive = go.activeInHierarchy();
    if (wasActive != isActive) {
        if (isActive) rt.ActivateTree(go);
        else rt.DeactivateTree(go);
    }
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_Parent) t = t->m_Parent;
    return t;
}

// Empty and "." segments are skipped, so an empty path returns this transform and "a//b" equals
// "a/b". The first live child with a matching name is taken without backtracking: if only a second
// "a" holds "b", the path "a/b" gives null.
Transform* Transform::Find(const std::string& path) const {
    const Transform* t = this;
    size_t start = 0;
    while (t && start <= path.size()) {
        size_t end = path.find('/', start);
        std::string seg = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!seg.empty() && seg != ".") {
            const Transform* next = nullptr;
            for (Transform* c : t->m_Children)
                if (c->gameObject().IsAlive() && c->gameObject().Name() == seg) { next = c; break; }
            t = next;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_Parent)
        if (t == &other) return true;
    return false;
}

void Transform::Reflect(Reflector& r) {
    // The content loader sets poses from the object's own keys; this serves the inspector.
    r.Field("localPosition", m_LocalPosition);
    r.Field("localRotation", m_LocalRotation);
    r.Field("localScale", m_LocalScale);
    m_WorldDirty = false;  // an editor may have written the pose
    MarkDirty();
}

} // namespace tg
