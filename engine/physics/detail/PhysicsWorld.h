#pragma once
// Private to engine/physics: the Bullet-backed world and the records behind the public handles.
// Nothing outside engine/physics includes this header.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

class btHeightfieldTerrainShape;

namespace tg {

class PhysicsWorld;

// The object is active in a live scene (not a template, not a scene still loading).
bool InWorldScene(const GameObject& go);

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// World pose of a transform (position and normalised rotation; scale is the shape's business).
inline btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.rotation().Normalized()), ToBt(t.position())); }

inline Vector3 AbsV(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A body on an object below another body's object: moving the parent moves it too.
bool InsideAnotherBody(const Rigidbody& rb);

// Local pose of one transform in the chain between a collider (or wheel) and its body, used to
// notice when a child moved relative to the body without walking matrices every step.
struct ChainLink {
    Transform* transform = nullptr;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale;
};

// What a Bullet collision object stands for (its user pointer).
struct ObjectTag {
    enum Kind { Body, Single } kind = Body;
    BodyHandle* body = nullptr;          // Body: compound of a rigid body
    ColliderHandle* collider = nullptr;  // Single: a static collider or a trigger
};

struct ColliderHandle {
    PhysicsWorld* world = nullptr;
    Collider* collider = nullptr;
    uint32_t serial = 0;                  // creation order, for reproducible contact order
    BodyHandle* body = nullptr;           // owning body (null: static)
    std::unique_ptr<btCollisionShape> shape;
    // Triangle data kept alive for mesh shapes.
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    std::vector<float> heights;
    // Own collision object: statics and triggers (a trigger on a body follows it every step).
    std::unique_ptr<btCollisionObject> object;
    ObjectTag tag;
    int childIndex = -1;                  // in the body's compound
    // Pose of the shape relative to the body's object (unscaled frame), before the COM shift.
    btTransform localToBody;
    std::vector<ChainLink> chain;         // collider transform up to (not including) the body's
    Transform* ownerTransform = nullptr;  // body object's transform (null for statics)
    Vector3 scale;                        // lossy scale the shape was built with
    uint64_t meshVersion = 0;
    const Mesh* meshPtr = nullptr;
    ShapeDescription described;           // what the shape was built from
    uint64_t staticVersion = 0;           // transform version a static object was placed at
    int layer = 0;
    bool trigger = false;
    bool inWorld = false;
};

struct BodyHandle {
    PhysicsWorld* world = nullptr;
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;  // a body with no collider yet
    ObjectTag tag;
    std::vector<ColliderHandle*> children;     // compound children in child-index order
    std::vector<ColliderHandle*> triggers;     // triggers following this body
    std::vector<WheelCollider*> wheels;
    bool shapeDirty = true;
    Vector3 com;                 // centre of mass in the object's unscaled frame
    uint64_t writtenVersion = 0; // transform version after our last write
    bool hasKinematicTarget = false;
    Vector3 kinematicPos;
    Quaternion kinematicRot;
    bool inWorld = false;
    int layer = 0;
    // Wheel load shares (fraction of the body's weight per wheel, same order as `wheels`).
    std::vector<float> wheelShares;
    bool sharesDirty = true;
    bool tyresPending = false;   // its wheels' tyres wait in the world's pending steps
    uint32_t comVersion = 0;
    btVector3 preVelocity{0, 0, 0}, preAngular{0, 0, 0};  // at the start of the step
    bool stepped = false;        // preVelocity and preAngular hold a step's start
    // Drawing between steps: the object's pose after the step before and after the last step;
    // while `shownBetween`, the object shows a blend and `shownVersion` is its transform version.
    Vector3 prevPos, lastPos;
    Quaternion prevRot, lastRot;
    bool hasStepPoses = false;
    bool shownBetween = false;
    float shownAlpha = 0;
    uint64_t shownVersion = 0;

    btTransform ObjectToCom() const { return btTransform(btQuaternion::getIdentity(), ToBt(com)); }
};

struct JointHandle {
    PhysicsWorld* world = nullptr;
    Joint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    btJointFeedback feedback;
    BodyHandle* a = nullptr;
    BodyHandle* b = nullptr;     // null: the world
    Rigidbody* connectedRb = nullptr;
    uint32_t comVersionA = 0, comVersionB = 0;
    btTransform restFrameA;      // joint frame in A's object frame
    btTransform restFrameB;      // joint frame in B's object frame (world frame when none)
    Vector3 force, torque;
};

// Per-wheel solver state kept between steps.
// The triangles of a still mesh around a wheel's last cast. The next casts that fall inside the
// box test those few with Bullet's own triangle test instead of walking the mesh's tree; any
// change of the mesh, its pose or the world's shapes (the epoch) gathers them again.
struct GroundPatch {
    const btCollisionObject* object = nullptr;
    const btCollisionShape* shape = nullptr;
    uint64_t epoch = 0;
    btTransform pose;
    btVector3 lo, hi;                 // mesh-local box the triangles were gathered for
    // Where the casts are heading, world m per step (the wheel's motion): the next gathering
    // reaches that far ahead for several steps, so a fast wheel does not gather every step.
    btVector3 lead{0, 0, 0};
    std::vector<btVector3> corners;   // three per triangle, mesh-local
    std::vector<btVector3> bounds;    // two per triangle: its box, grown past where a hit can lie
    std::vector<int> parts, indices;
};

// One ray of a group cast together (RaycastGroup): what Raycast would give it, triggers left out.
struct GroupRay {
    Vector3 origin, dir;
    float maxDistance = 0;
    int layerMask = 0;
    GroundPatch* patch = nullptr;
    RaycastHit hit;
    bool got = false;
};

struct WheelHandle {
    PhysicsWorld* world = nullptr;
    WheelCollider* wheel = nullptr;
    BodyHandle* body = nullptr;
    std::vector<ChainLink> chain;
    float omega = 0;             // rad/s spin, positive rolling forward
    float load = 0;              // N, suspension force of this step
    float compression = 0;       // m from full extension
    float share = 0;             // fraction of body weight at rest
    bool grounded = false;
    btRigidBody* groundBody = nullptr; // dynamic or kinematic body under the wheel
    Vector3 hitPoint, hitNormal;
    bool reportedBadInput = false;
    GroundPatch patch;                 // the ground mesh's triangles around the last cast
    // The rolling direction in the wheel's frame for the steer angle `steeredFor` (degrees; not a
    // number until the first step): the angle seldom changes, its rotation is kept.
    float steeredFor = NAN;
    Vector3 steered;
};

// One wheel's contact during a step, shared by the wheel phases (cast, tyres, publish).
struct WheelContact {
    WheelCollider* w = nullptr;
    WheelHandle* wh = nullptr;
    btVector3 point, hitPoint, normal, fwd, side, forcePoint;
    btRigidBody* ground = nullptr;  // dynamic or kinematic body under the wheel
    // The cast: the wheel's world rotation, its up axis, its attachment point now and at the end
    // of the step, and the steer angle.
    Quaternion rot;
    btVector3 up, attach, predicted;
    float steer = 0;
    float load = 0;
    float kFwd = 0, kSide = 0, inertia = 1, radius = 0.3f;
    float motor = 0, brake = 0;
    float dampingDivisor = 1;  // rolling resistance per sub-step, implicit
    // Reciprocals for the sub-steps: 1/inertia, 1/dampingDivisor, the tyre's lengthwise effective
    // mass with the wheel free (1/(kFwd + r²/I)) and held (1/kFwd), and sideways (0 without).
    float invInertia = 1, invDamping = 1, invFree = 0, invHeld = 0, invSide = 0;
    // The least grip the friction curves can give this step (any slip), as impulse caps per
    // sub-step lengthwise and sideways, and 0.99 × (leastF·leastS)² (−1 when either is not
    // positive): impulses inside that smaller ellipse are inside the tyre's own.
    float leastF = 0, leastS = 0, leastInside = -1;
    bool grounded = false;
    float fwdSlip = 0, sideSlip = 0;
    Collider* collider = nullptr;
};

// A grounded tyre's constant part over the sub-steps of a step on still ground: how the
// contact's velocity along and across the tyre reads from the body's velocity (v·fwd + ω·arm),
// and how an impulse along either changes that velocity (the body's response per unit impulse,
// with its linear and angular factors, as Bullet's impulse would apply it).
struct TyreRow {
    btVector3 fwd, side;          // contact frame
    btVector3 armF, armS;         // (contact − centre of mass) × fwd, × side
    btVector3 dvF, dvS;           // linear velocity per unit impulse
    btVector3 dwF, dwS;           // angular velocity per unit impulse
};

// One body's wheels during a step, from the cast to what they publish. On still ground the
// tyres of several bodies are solved together (SolvePendingTyres), each body's wheels in their
// own order, so the steps of bodies waiting for that are kept here meanwhile.
struct WheelStep {
    BodyHandle* body = nullptr;
    btVector3 com;                      // centre of mass, world, at the start of the step
    int substeps = 1;
    float hstep = 0;                    // s per sub-step
    std::vector<WheelContact> contacts;
    std::vector<TyreRow> rows;          // on still ground: the tyres' constant parts
    std::vector<GroupRay> rays;
};

// A pair of colliders in contact (or overlapping, for triggers).
struct ContactPair {
    ColliderHandle* a = nullptr;   // lower serial
    ColliderHandle* b = nullptr;
    bool trigger = false;
    bool touching = false;          // seen this step
    bool begun = false;
    std::vector<ContactPoint> points;   // normals point from b towards a
    Vector3 impulse;                    // on a, N·s
    Vector3 relativeVelocity;           // b minus a at the contact
};

class PhysicsWorld final : public IPhysicsBackend {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    void Step(float dt) override;
    void RestoreStepPoses() override;
    void ShowBetweenSteps(float alpha) override;
    void OnDestroyed(Object& obj) override;

    static PhysicsWorld* Current();

    // Brings the Bullet world up to date with the scene (new, changed and gone components).
    void Sync();
    void SyncForQuery();
    // Creates the body record now when its object is in a scene (API calls before the first step).
    BodyHandle* EnsureBody(Rigidbody& rb);

    void RemoveBody(Rigidbody& rb, bool deliverExits);
    void RemoveCollider(Collider& c, bool deliverExits);
    void RemoveWheel(WheelCollider& w);
    void RemoveJoint(Joint& j);

    void ApplyMassProperties(BodyHandle& h);
    void ApplyCenterOfMass(BodyHandle& h, Vector3 localCom);
    void ApplyBodyFlags(BodyHandle& h);
    void RefreshFilters();

    Vector3 gravity() const { return m_Gravity; }
    void SetGravity(Vector3 g);

    // Queries.
    // With a patch (a wheel's), a still triangle mesh on the way is tested through the patch.
    bool Raycast(Vector3 origin, Vector3 dir, float maxDistance, int layerMask, bool hitTriggers,
                 RaycastHit& hit, const btCollisionObject* ignore = nullptr, GroundPatch* patch = nullptr);
    // Rays near each other (a body's wheels), each answered as Raycast would answer it.
    void RaycastGroup(GroupRay* rays, size_t count, const btCollisionObject* ignore);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, int layerMask);
    bool SphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance, int layerMask, RaycastHit& hit);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask);

    // Maps a Bullet object and child index (compound) to our collider.
    ColliderHandle* ColliderOf(const btCollisionObject* obj, int childIndex) const;

    // Called from Bullet's pre-tick: runs the wheels for one step.
    void RunWheels(float dt);
    // How many bodies on still ground have their tyres solved side by side (1 … kMostTyreLanes);
    // 1 solves each body's tyres as soon as its wheels are cast. The results are the same.
    static constexpr int kMostTyreLanes = 4;
    void SetTyreLanes(int lanes) { m_TyreLanes = lanes < 1 ? 1 : (lanes > kMostTyreLanes ? kMostTyreLanes : lanes); }

    int CollisionMaskFor(int layer) const;

private:
    void SyncBodies();
    void SyncColliders();
    void SyncWheels();
    void SyncJoints();
    bool BuildShape(ColliderHandle& ch);
    void RebuildCompound(BodyHandle& h);
    void AddBodyToWorld(BodyHandle& h);
    void RemoveBodyFromWorld(BodyHandle& h);
    void PlaceSingle(ColliderHandle& ch);
    void AddSingleToWorld(ColliderHandle& ch);
    void RemoveSingleFromWorld(ColliderHandle& ch);
    void TeleportBody(BodyHandle& h);
    void WriteBack();
    void RecordStepPoses();
    void RestoreStepPose(BodyHandle& h);
    void UpdateFollowingTriggers();
    void CollectContacts(float dt);
    void DispatchContacts();
    void CheckJoints(float dt);
    void DeliverExitsFor(ColliderHandle* ch);
    void DropPairsFor(ColliderHandle* ch);
    void ComputeWheelShares(BodyHandle& h);
    void SolvePendingTyres(float dt);
    void ComputeShares(BodyHandle& h, const std::vector<WheelCollider*>& wheels, std::vector<float>& out);
    bool CreateJoint(Joint& j);
    void UpdateJointFrames(JointHandle& jh);
    void ApplyJointSettings(JointHandle& jh);
    void ReportOnce(const Object* who, const std::string& message);

    std::unique_ptr<btDefaultCollisionConfiguration> m_Config;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;

    std::vector<std::unique_ptr<BodyHandle>> m_Bodies;
    std::vector<std::unique_ptr<ColliderHandle>> m_Colliders;
    std::vector<std::unique_ptr<WheelHandle>> m_Wheels;
    std::vector<std::unique_ptr<JointHandle>> m_Joints;
    // RunWheels: the body being cast, and bodies whose tyres wait to be solved together (their
    // storage is kept between steps, so a step allocates nothing once the bodies have run).
    WheelStep m_WheelStep;
    std::vector<WheelStep> m_PendingSteps;
    size_t m_PendingCount = 0;
    int m_TyreLanes = kMostTyreLanes;
    std::vector<const btDbvtNode*> m_RayLeaves; // broadphase leaves near a group of rays
    std::map<std::pair<uint32_t, uint32_t>, ContactPair> m_Pairs;
    std::vector<std::pair<Ref<GameObject>, float>> m_BrokenJoints;
    std::vector<std::shared_ptr<ObjectLife>> m_Reported;
    uint32_t m_NextSerial = 1;
    float m_LastDt = 0.02f;
    Vector3 m_Gravity{0, -9.81f, 0};
    uint64_t m_LayerVersion = 0;
    uint64_t m_ShapeEpoch = 1;  // bumps whenever a collider's shape is built or leaves the world
    uint64_t m_SyncedRegistryVersion = ~0ull;
    bool m_Stepping = false;
};

// Registry of every live physics component (the world walks it each step).
struct PhysicsRegistry {
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<WheelCollider*> wheels;
    std::vector<Joint*> joints;
    uint64_t version = 0;  // bumps on every add or remove
    static PhysicsRegistry& Get();
    template <class T>
    static void Remove(std::vector<T*>& v, T* p) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (*it == p) { v.erase(it); break; }
        ++Get().version;
    }
};

// The layer table shared by the static Physics functions and the world.
struct LayerTable {
    uint32_t collides[32];            // bit b of collides[a]: layers a and b collide
    std::string names[32];
    uint64_t version = 1;
    bool loaded = false;
    static LayerTable& Get();
    void EnsureLoaded();
};

} // namespace tg
