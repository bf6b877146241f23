#include "damage/VehicleDamageController.h"

#include <algorithm>
#include <cmath>

#include "damage/DetachableObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/common/Extensions.h"

namespace tg {

TG_REGISTER_COMPONENT(VehicleDamageController);

namespace {

// Bodies lighter than this share of the vehicle's mass hit with the square root of their share.
constexpr float kLightBodyShare = 0.1f;
// Impacts weaker than this combined strength (of at most 0.6) leave no mark.
constexpr float kMinStrength = 0.02f;
// Impulses arrive in N·s; this turns a car's hit into the same scale as a closing speed in m/s
// (a 1,000 kg car stopped from 10 m/s: 10,000 N·s → 10).
constexpr float kImpulseScale = 0.001f;

template <class T>
bool Holds(const std::vector<Ref<T>>& list, const T* item) {
    for (const Ref<T>& r : list)
        if (r.Get() == item) return true;
    return false;
}

bool BelowIgnored(const Transform& t, const std::vector<Ref<Transform>>& ignored) {
    for (const Ref<Transform>& i : ignored)
        if (CheckParent(t, i.Get())) return true;
    return false;
}

} // namespace

void VehicleDamageController::CopySettings(const VehicleDamageController& other) {
    static_cast<VehicleDamageTuning&>(*this) = other;
}

Vector3 VehicleDamageController::CenterPoint() const {
    const Transform* tr = TR.Get();
    return tr ? tr->TransformPoint(_LocalCenterPoint) : _LocalCenterPoint;
}

void VehicleDamageController::Start() {
    TR = Ref<Transform>(&transform());
    RB = Ref<Rigidbody>(GetComponent<Rigidbody>());
    if (DamageDistanceCurve.Length() == 0) {
        // Without a fall-off every impact would be weighed 0: no dent, no damage. A straight fall
        // from full at the impact to nothing at the radius keeps the car damageable.
        Debug::LogError("[{0}] VehicleDamageController: DamageDistanceCurve has no keys; a straight fall-off from 1 to 0 is used",
                        gameObject().Name());
        DamageDistanceCurve = AnimationCurve::Linear(0, 1, 1, 0);
    }
    CollectMeshes();

    _DetachableObjects.clear();
    for (DetachableObject* d : GetComponentsInChildren<DetachableObject>(false))
        _DetachableObjects.push_back(Ref<DetachableObject>(d));
    _MoveObjects.clear();
    for (MoveableDO* m : GetComponentsInChildren<MoveableDO>(true)) _MoveObjects.push_back(Ref<MoveableDO>(m));
    _DamageableObjects.clear();
    for (DamageableObject* d : GetComponentsInChildren<DamageableObject>(false)) _DamageableObjects.emplace_back(d);

    m_RestVerts.clear();
    for (const DamageMeshData& m : _DamageableMeshes) m_RestVerts.push_back(m.Verts);

    // The mean of every vertex, each offset by its transform's local position (its place under
    // its own parent): the point impacts are judged against.
    Vector3 sum;
    size_t count = 0;
    for (const DamageMeshData& m : _DamageableMeshes) {
        const Transform* t = m.Transform.Get();
        const Vector3 offset = t ? t->localPosition() : Vector3::Zero();
        if (!m.Mesh) continue;
        for (const Vector3& v : m.Mesh->vertices) sum += v + offset;
        count += m.Mesh->vertices.size();
    }
    // A vehicle without a single deformable vertex dents nothing; its centre is its own origin.
    _LocalCenterPoint = count > 0 ? sum / static_cast<float>(count) : Vector3::Zero();
}

void VehicleDamageController::CollectMeshes() {
    _DamageableMeshes.clear();
    for (MeshFilter* filter : GetComponentsInChildren<MeshFilter>(false)) {
        if (Holds(IgnoreDeformMeshes, filter)) continue;
        if (BelowIgnored(filter->transform(), IgnoreFindInChildsMeshesAndColliders)) continue;
        const std::shared_ptr<tg::Mesh>& shared = filter->sharedMesh();
        if (!shared || shared->vertices.empty()) continue;  // nothing readable to dent
        filter->MutableMesh();
        DamageMeshData rec;
        rec.Transform = Ref<tg::Transform>(&filter->transform());
        rec.Mesh = filter->mesh;
        rec.Verts = rec.Mesh->vertices;
        MeshCollider* collider = filter->GetComponent<MeshCollider>();
        if (collider && !Holds(IgnoreDeformColliders, collider)) {
            rec.MeshCollider = Ref<tg::MeshCollider>(collider);
            collider->SetSharedMesh(rec.Mesh);
        }
        _DamageableMeshes.push_back(std::move(rec));
    }
    for (MeshCollider* collider : GetComponentsInChildren<MeshCollider>(false)) {
        if (Holds(IgnoreDeformColliders, collider)) continue;
        if (BelowIgnored(collider->transform(), IgnoreFindInChildsMeshesAndColliders)) continue;
        bool held = false;
        for (const DamageMeshData& m : _DamageableMeshes) held = held || m.MeshCollider.Get() == collider;
        if (held) continue;
        std::shared_ptr<tg::Mesh> source = collider->Internal_ResolveMesh();
        if (!source || source->vertices.empty()) continue;
        DamageMeshData rec;
        rec.Transform = Ref<tg::Transform>(&collider->transform());
        rec.MeshCollider = Ref<tg::MeshCollider>(collider);
        rec.Mesh = std::make_shared<tg::Mesh>(*source);
        rec.Verts = source->vertices;
        _DamageableMeshes.push_back(std::move(rec));
    }
}

float VehicleDamageController::MaxDent() const {
    float maxSq = 0;
    for (size_t m = 0; m < _DamageableMeshes.size() && m < m_RestVerts.size(); ++m) {
        const std::vector<Vector3>& now = _DamageableMeshes[m].Verts;
        const std::vector<Vector3>& rest = m_RestVerts[m];
        for (size_t i = 0; i < now.size() && i < rest.size(); ++i) maxSq = std::max(maxSq, (now[i] - rest[i]).SqrMagnitude());
    }
    return std::sqrt(maxSq);
}

void VehicleDamageController::OnCollision(const Collision& collision, bool fromStay) {
    // 1. One processed event per MinTimeBetweenCollisions; the rest are dropped.
    const float now = Time::time();
    if (now - _LastHitTime < MinTimeBetweenCollisions) return;

    // 2, 3.
    const int n = std::min(static_cast<int>(collision.contacts.size()), std::max(0, MaxContactPoints));
    const float i = Mathf::Clamp(collision.impulse.Magnitude() * kImpulseScale, 0.0f, MaxImpulseMagnitude);
    const float v = collision.relativeVelocity.Magnitude();
    if (!std::isfinite(i) || !std::isfinite(v)) return;

    // 4. Mass factor: bodies above a tenth of the vehicle's mass hit with full effect.
    float f = 1;
    const Rigidbody* own = RB.Get();
    if (collision.rigidbody && !collision.rigidbody->isKinematic() && own && own->mass() > 0) {
        const float r = Mathf::Clamp01(collision.rigidbody->mass() / own->mass());
        if (r <= kLightBodyShare) f = std::sqrt(r);
    }

    // 5. Strength test.
    if (std::max(v, fromStay ? i : 0.0f) * DamageFactor <= 1) return;

    // 6. A resting contact pushing harder than it closes is judged by its impulse.
    Vector3 baseForce, baseNormal;
    if (fromStay && i > v) {
        baseForce = Vector3::ClampMagnitude(collision.impulse * kImpulseScale, MaxImpulseMagnitude);
        baseNormal = collision.impulse.Normalized();
    }

    // 7.
    _InCollision = true;
    const Vector3 center = CenterPoint();
    for (int c = 0; c < n; ++c) {
        const ContactPoint& contact = collision.contacts[static_cast<size_t>(c)];
        Vector3 force, normal;
        if (fromStay) {
            if (v > i) {
                baseForce = collision.relativeVelocity;
                baseNormal = contact.normal;
            }
            // A resting push has no closing direction of its own: it is turned to point into the
            // body, from the contact towards the centre.
            const bool outward = Vector3::Dot(baseForce, contact.point - center) > 0;
            force = outward ? -baseForce : baseForce;
            normal = outward ? -baseNormal : baseNormal;
        } else {
            force = collision.relativeVelocity;
            normal = contact.normal;
        }
        SetDamage(DamageData{contact.point, force, normal, f});
        if (EnableLogAndGizmo) {
            _CurrentGizmoIndex = (_CurrentGizmoIndex + 1) % kGizmoCount;
            _GizmosData[static_cast<size_t>(_CurrentGizmoIndex)] = GizmoData{contact.point, normal, force};
        }
    }

    // 8.
    if (EnableLogAndGizmo) {
        if (fromStay && i >= v) Debug::Log("impuls {0}", i);
        else Debug::Log("relativeVelocity {0}", v);
    }

    // 9.
    FinalizeDamage();
    _InCollision = false;
    _LastHitTime = now;
}

void VehicleDamageController::SetDamage(DamageData data) {
    if (!data.DamageForce.IsFinite() || !data.DamagePoint.IsFinite() || !data.SurfaceNormal.IsFinite() ||
        !std::isfinite(data.MassFactor))
        return;  // a broken contact report dents nothing

    // 1.
    const Vector3 force = Vector3::ClampMagnitude(data.DamageForce, MaxCollisionMagnitude);
    const float m = force.Magnitude();
    if (!(m > 0)) return;
    const Vector3 dir = force / m;

    // 2. Strength: how squarely the force meets the surface, times how straight it points at the
    // vehicle's centre (a glancing scrape along the side counts for less than a hit head on).
    const float k = Mathf::Clamp01(Vector3::Dot(data.SurfaceNormal, dir)) *
                    (Vector3::Dot(dir, (CenterPoint() - data.DamagePoint).Normalized()) + 1) * 0.3f;
    if (k <= kMinStrength) return;

    // 3.
    const float a = m * DamageFactor * data.MassFactor;
    const float radius = MaxDeformRadiusInMaxMag * a / MaxCollisionMagnitude;
    const float radiusSq = radius * radius;
    const float s = DamageFactor * k * 0.01f;
    if (!(radiusSq > 0)) return;
    const float invRadiusSq = 1.0f / radiusSq;

    // 4. Meshes: one box test rules out a mesh the dent cannot reach.
    for (DamageMeshData& rec : _DamageableMeshes) {
        const Transform* t = rec.Transform.Get();
        if (!t || !rec.Mesh) continue;
        const Vector3 p = t->InverseTransformPoint(data.DamagePoint);
        if (!rec.Mesh->bounds().Intersects(Bounds(p, Vector3(radius, radius, radius)))) continue;
        const Vector3 step = t->InverseTransformDirection(force) * (s * DeformMultiplier);
        const float noiseSize = static_cast<float>(NoiseSize);
        for (Vector3& u : rec.Verts) {
            const float dSq = (u - p).SqrMagnitude();
            if (dSq >= radiusSq) continue;
            const float w = UseNoise ? PerlinNoise(u.x * noiseSize, u.y * noiseSize) + 0.5f : 1.0f;
            u += step * (DamageDistanceCurve.Evaluate(dSq * invRadiusSq) * w);
        }
        rec.Damaged = true;
    }

    // 5. Damageable parts: each keeps the largest damage proposed during this event.
    for (DamageableObjectData& part : _DamageableObjects) {
        const DamageableObject* obj = part.DamageableObject.Get();
        if (!obj || obj->IsDead()) continue;
        const Vector3 c = obj->transform().TransformPoint(obj->LocalCenterPoint());
        const float dSq = (c - data.DamagePoint).SqrMagnitude();
        if (dSq < radiusSq) part.TrySetMaxDamage(a * DamageDistanceCurve.Evaluate(dSq * invRadiusSq) * k);
    }

    // 6. Movable parts are pushed along the force.
    for (const Ref<MoveableDO>& ref : _MoveObjects) {
        MoveableDO* obj = ref.Get();
        if (!obj || obj->IsDead()) continue;
        const Vector3 c = obj->transform().TransformPoint(obj->LocalCenterPoint());
        const float dSq = (c - data.DamagePoint).SqrMagnitude();
        if (dSq < radiusSq)
            obj->MoveObject(obj->transform().InverseTransformDirection(force) *
                            (s * DamageDistanceCurve.Evaluate(dSq * invRadiusSq) * DeformMultiplier));
    }

    // 7. Detachable panels, once per check point in range.
    for (const Ref<DetachableObject>& ref : _DetachableObjects) {
        DetachableObject* part = ref.Get();
        if (!part) continue;
        const Vector3 p = part->transform().InverseTransformPoint(data.DamagePoint);
        for (const Vector3& q : part->DamageCheckPoints) {
            const float dSq = (q - p).SqrMagnitude();
            if (dSq < radiusSq) part->SetDamageForce(a * k * DamageDistanceCurve.Evaluate(dSq * invRadiusSq));
        }
    }

    // 8.
    SafeInvoke(OnDamageAction, data);
}

void VehicleDamageController::FinalizeDamage() {
    for (DamageMeshData& rec : _DamageableMeshes) {
        if (!rec.Damaged) continue;
        if (rec.Mesh) {
            rec.Mesh->vertices = rec.Verts;
            // Computed when next read: drawn, or a later dent's box test.
            if (CalculateNormals) rec.Mesh->RecalculateNormalsWhenRead();
            rec.Mesh->RecalculateBoundsWhenRead();
            rec.Mesh->MarkChanged();
        }
        if (MeshCollider* collider = rec.MeshCollider.Get()) {
            collider->SetSharedMesh(nullptr);
            collider->SetSharedMesh(rec.Mesh);
        }
        rec.Damaged = false;
    }
    for (DamageableObjectData& part : _DamageableObjects) part.ApplyDamage();
}

void VehicleDamageController::Reflect(Reflector& r) {
    r.Field("DamageFactor", DamageFactor);
    r.Field("MaxCollisionMagnitude", MaxCollisionMagnitude);
    r.Field("MaxImpulseMagnitude", MaxImpulseMagnitude);
    r.Field("MaxDeformRadiusInMaxMag", MaxDeformRadiusInMaxMag);
    r.Field("DeformMultiplier", DeformMultiplier);
    r.Field("MaxContactPoints", MaxContactPoints);
    r.Field("MinTimeBetweenCollisions", MinTimeBetweenCollisions);
    r.Field("DamageDistanceCurve", DamageDistanceCurve);
    r.Field("UseNoise", UseNoise);
    r.Field("NoiseSize", NoiseSize);
    r.Field("CalculateNormals", CalculateNormals);
    r.Field("IgnoreDeformMeshes", IgnoreDeformMeshes);
    r.Field("IgnoreDeformColliders", IgnoreDeformColliders);
    r.Field("IgnoreFindInChildsMeshesAndColliders", IgnoreFindInChildsMeshesAndColliders);
    r.Field("EnableLogAndGizmo", EnableLogAndGizmo);
}

} // namespace tg
