#pragma once
// Turns a vehicle's collisions into visible and functional damage. Each contact of a collision
// becomes an impact (point, force, surface normal, mass factor); each impact
//   1. dents the vehicle's meshes: vertices within the dent radius move along the impact force,
//      scaled by a fall-off curve of (distance² / radius²) and optional Perlin noise;
//   2. proposes damage to every damageable part near it (the largest proposal per collision wins);
//   3. pushes movable parts (wheels) out of place;
//   4. loosens detachable panels through their check points.
// At the end of each collision event the dented vertices are uploaded once per changed mesh (with
// normals, bounds and the mesh collider rebuilt) and each part takes its largest proposed damage.
//
//   {"type": "VehicleDamageController", "DamageDistanceCurve": [[0, 1, 0, -1], [1, 0, -1, 0]],
//    "IgnoreFindInChildsMeshesAndColliders": ["Wheels"]}
//
// Sits on the vehicle's root object beside its Rigidbody and VehicleController. Dents and damage
// last for the life of the vehicle: resetting it repairs nothing.

#include <array>
#include <memory>
#include <vector>

#include "damage/DamageableObject.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/math/Curve.h"
#include "engine/math/Vector3.h"

namespace tg {

class DetachableObject;
class MeshCollider;
class MeshFilter;
class Rigidbody;
class Transform;
struct Collision;

// One deformable mesh of the vehicle.
struct DamageMeshData {
    Ref<tg::Transform> Transform;        // the mesh's transform
    Ref<tg::MeshFilter> MeshFilter;      // kept in the record, never filled
    Ref<tg::MeshCollider> MeshCollider;  // reshaped together with the mesh; may be empty
    bool Damaged = false;                // vertices changed since the last upload
    std::vector<Vector3> Verts;          // working copy of the vertices, local to Transform
    std::shared_ptr<tg::Mesh> Mesh;      // the vehicle's private copy, the one that is dented
};

// One recorded impact, for drawing in a debug view only.
struct GizmoData {
    Vector3 ContactPoint;
    Vector3 Normal;
    Vector3 Force;
};

// How hard a vehicle dents: the tuning values one controller can take from another (CopySettings).
struct VehicleDamageTuning {
    float DamageFactor = 1;              // overall damage multiplier
    float MaxCollisionMagnitude = 50;    // cap on an impact force's length; force of the largest dent
    float MaxImpulseMagnitude = 35;      // cap on the scaled impulse of resting contacts
    float MaxDeformRadiusInMaxMag = 3;   // m, dent radius at MaxCollisionMagnitude
    float DeformMultiplier = 0.3f;       // scale of vertex and part displacement
    int MaxContactPoints = 2;            // contacts processed per collision event
    float MinTimeBetweenCollisions = 0.1f;  // s after a processed event during which others are dropped
    AnimationCurve DamageDistanceCurve;  // fall-off over (distance² / radius²) in [0, 1); must have keys
    bool UseNoise = true;                // modulate vertex displacement with 2D Perlin noise
    int NoiseSize = 10;                  // noise frequency multiplier
    bool CalculateNormals = true;        // recompute mesh normals after denting
};

// What a designer sets on a VehicleDamageController: content fills it, a clone copies it; live state
// stays in the component.
struct VehicleDamageControllerSettings : VehicleDamageTuning {
    std::vector<Ref<tg::MeshFilter>> IgnoreDeformMeshes;        // never dented
    std::vector<Ref<tg::MeshCollider>> IgnoreDeformColliders;   // never reshaped
    std::vector<Ref<tg::Transform>> IgnoreFindInChildsMeshesAndColliders;  // strictly below: left out
    bool EnableLogAndGizmo = false;      // log each processed event and record its impacts
};

class VehicleDamageController : public Behaviour, public VehicleDamageControllerSettings {
    TG_COMPONENT(VehicleDamageController)
public:
    static constexpr int kGizmoCount = 20;

    VehicleDamageController() = default;
    // Clones copy the designer values only; meshes and parts are collected by the clone's Start.
    VehicleDamageController(const VehicleDamageController& o) : Behaviour(o), VehicleDamageControllerSettings(o) {}

    // Raised once per applied impact, with its data as passed in.
    Action<DamageData> OnDamageAction;

    // Applies one impact to the working arrays; FinalizeDamage uploads.
    void SetDamage(DamageData data);
    // Uploads the dented meshes (normals, bounds, colliders) and delivers the folded part damage.
    void FinalizeDamage();
    // A collision of the vehicle's body, or one forwarded by a loose detachable part.
    void OnCollision(const Collision& collision, bool fromStayCollistion);
    // Copies the tuning values (not the lists) from another controller.
    void CopySettings(const VehicleDamageController& other);

    // The vehicle's mean vertex position in world space.
    Vector3 CenterPoint() const;
    float LastHitTime() const { return _LastHitTime; }
    // True while a collision is being turned into damage: the physics step that reported it has
    // already answered the hit, so the body's motion from before that step is what the hit met.
    bool InCollision() const { return _InCollision; }
    // The farthest any vertex has been moved from where it started, m.
    float MaxDent() const;

    const std::vector<DamageMeshData>& DamageableMeshes() const { return _DamageableMeshes; }
    const std::vector<Ref<DetachableObject>>& DetachableObjects() const { return _DetachableObjects; }
    const std::vector<DamageableObjectData>& DamageableObjects() const { return _DamageableObjects; }
    const std::vector<Ref<MoveableDO>>& MoveObjects() const { return _MoveObjects; }
    const std::array<GizmoData, kGizmoCount>& GizmosData() const { return _GizmosData; }
    int CurrentGizmoIndex() const { return _CurrentGizmoIndex; }

    void Start() override;
    void OnCollisionEnter(const Collision& c) override { OnCollision(c, false); }
    void OnCollisionStay(const Collision& c) override { OnCollision(c, true); }
    void Reflect(Reflector& r) override;

private:
    void CollectMeshes();

    Ref<tg::Transform> TR;
    Ref<Rigidbody> RB;
    std::vector<DamageMeshData> _DamageableMeshes;
    std::vector<Ref<DetachableObject>> _DetachableObjects;
    std::vector<DamageableObjectData> _DamageableObjects;
    std::vector<Ref<MoveableDO>> _MoveObjects;
    float _LastHitTime = 0;              // s of game time
    bool _InCollision = false;
    Vector3 _LocalCenterPoint;           // local to TR
    int _CurrentGizmoIndex = 0;
    std::array<GizmoData, kGizmoCount> _GizmosData{};
    std::vector<std::vector<Vector3>> m_RestVerts;  // per mesh record, the vertices at start
};

} // namespace tg
