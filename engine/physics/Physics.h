#pragma once
// World queries, contact records and the layer collision table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"

namespace tg {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject() const;
    Transform* transform() const;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;          // points from the other body towards this one
    float separation = 0;    // negative when penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Delivered to the components on the collider's object and on its body's object.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other body (null when static)
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform() const;
    Collider* thisCollider = nullptr;
    std::vector<ContactPoint> contacts;
    Vector3 impulse;                   // total impulse of the step, N·s
    Vector3 relativeVelocity;          // other minus this at the contact, m/s
};

enum class QueryTriggerInteraction { Ignore, Collide };

class Physics {
public:
    static constexpr int kDefaultRaycastLayers = -1;
    static constexpr int kIgnoreRaycastLayer = 2;

    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = 1e6f,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = 1e6f,
                        int layerMask = kDefaultRaycastLayers);
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                              int layerMask = kDefaultRaycastLayers);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance, int layerMask = kDefaultRaycastLayers);
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = kDefaultRaycastLayers);

    static Vector3 gravity();
    static void SetGravity(Vector3 g);

    // Layer table: whether objects on layers a and b collide (symmetric; all true by default).
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    static int NameToLayer(const std::string& name);   // −1 for an unknown name
    static std::string LayerToName(int layer);
};

// The Bullet-backed world. The game never sees Bullet; it installs this as the engine's physics
// backend (the window and the headless runner do the same).
class PhysicsWorld;
std::unique_ptr<class IPhysicsBackend> CreatePhysicsWorld();

} // namespace tg
