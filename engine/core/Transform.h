#pragma once
// Position, rotation and scale in a hierarchy. World values are computed lazily behind a dirty
// flag, so a standing hierarchy costs nothing per frame.

#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"

namespace tg {

// The local pose: what content and a clone give an object; parent, children and the world pose
// cached from them stay in the transform.
struct TransformPose {
    Vector3 m_LocalPosition;
    Quaternion m_LocalRotation;
    Vector3 m_LocalScale = Vector3::One();
};

class Transform final : public Component, private TransformPose {
    TG_COMPONENT(Transform)
public:
    Transform() = default;
    Transform(const Transform& o) : Component(o), TransformPose(o) {}  // copies the local pose; parent and children are not copied

    // World space.
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    // Parent space.
    Vector3 localPosition() const { return m_LocalPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return m_LocalRotation; }
    void SetLocalRotation(Quaternion q);
    Vector3 localEulerAngles() const { return m_LocalRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return m_LocalScale; }
    void SetLocalScale(Vector3 s);

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const;        // rotation only
    Vector3 InverseTransformDirection(Vector3 d) const;

    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDeg, bool worldSpace = false);
    void RotateAround(Vector3 point, Vector3 axis, float angleDeg);
    void LookAt(Vector3 worldPoint, Vector3 up = Vector3::Up());

    // Hierarchy.
    Transform* parent() const { return m_Parent; }
    // keepWorld: the world pose stays and the local pose changes (default), else the reverse.
    void SetParent(Transform* newParent, bool keepWorld = true);
    Transform* root();
    int childCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int i) const {
        TG_ASSERT(i >= 0 && i < childCount(), "child index out of range: walk the children from 0 to childCount()");
        return m_Children[static_cast<size_t>(i)];
    }
    // Descendant by relative path "a/b/c" (direct children named a, then b below it, …).
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform& t) const;  // true for itself too

    // Raised after any change of this transform's or an ancestor's world pose is observed by
    // the physics layer; bumps each time the world matrix is invalidated.
    uint64_t WorldVersion() const { return m_WorldVersion; }

    void Reflect(Reflector& r) override;

    // Engine bookkeeping: leaves the parent without pose changes or lifecycle calls.
    void Internal_Detach();

private:
    void MarkDirty();
    void UpdateWorld() const;

    Transform* m_Parent = nullptr;
    std::vector<Transform*> m_Children;
    mutable Matrix4x4 m_World;
    mutable Quaternion m_WorldRotation;
    mutable Vector3 m_WorldScale = Vector3::One();
    mutable bool m_WorldDirty = true;
    uint64_t m_WorldVersion = 0;

    friend class GameObject;
};

} // namespace tg
