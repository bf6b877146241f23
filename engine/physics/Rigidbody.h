#pragma once
// A rigid body on an object. Colliders on the object and its descendants (down to the next body)
// form its shape. The body's pose is its object's world pose; the centre of mass is local and may
// change every physics step at little cost without moving the object.

#include <cstdint>

#include "engine/core/Component.h"

namespace tg {

enum class ForceMode { Force, Impulse, Acceleration, VelocityChange };
enum class RigidbodyInterpolation { None, Interpolate };

struct BodyHandle;  // the physics backend's record (private)

// What a designer sets on a Rigidbody: content fills it, a clone copies it; the body's handle and
// pending velocities stay in the component.
struct RigidbodySettings {
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_IsKinematic = false;
    bool m_UseGravity = true;
    RigidbodyInterpolation m_Interpolation = RigidbodyInterpolation::None;
    Vector3 m_CenterOfMass;
    bool m_CenterOfMassSet = false;
};

class Rigidbody final : public Component, private RigidbodySettings {
    TG_COMPONENT(Rigidbody)
public:
    Rigidbody();
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass() const { return m_Mass; }
    void SetMass(float kg);                  // ≤ 0 or not finite: reported once, body left out
    float drag() const { return m_Drag; }    // 1/s, linear velocity damping
    void SetDrag(float d);
    float angularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float d);
    bool isKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool k);
    bool useGravity() const { return m_UseGravity; }
    void SetUseGravity(bool g);
    RigidbodyInterpolation interpolation() const { return m_Interpolation; }
    void SetInterpolation(RigidbodyInterpolation i) { m_Interpolation = i; }

    Vector3 centerOfMass() const { return m_CenterOfMass; }  // local to the object
    void SetCenterOfMass(Vector3 local);
    Vector3 worldCenterOfMass() const;

    Vector3 velocity() const;                // m/s, world
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;         // rad/s, world
    void SetAngularVelocity(Vector3 w);
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    // The velocity at a world point when the last physics step began, before that step's contacts
    // and joints acted on the body: the motion a collision reported after the step met. A body
    // that has not been stepped yet answers with its velocity now.
    Vector3 GetPointVelocityBeforeStep(Vector3 worldPoint) const;

    // Non-finite values are refused with one logged error and never reach the solver.
    void AddForce(Vector3 f, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 t, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode = ForceMode::Force);

    // Kinematic bodies: moved to this pose in the next step (with velocity for contacts).
    void MovePosition(Vector3 p);
    Vector3 position() const;                // world pose of the body now
    Quaternion rotation() const;

    bool IsSleeping() const;
    void Sleep();

    void Reflect(Reflector& r) override;

    // True when the centre of mass was set explicitly (else it is the shapes' centre).
    bool Internal_CenterOfMassSet() const { return m_CenterOfMassSet; }

    BodyHandle* Internal_Handle() const { return m_Handle; }
    void Internal_SetHandle(BodyHandle* h) { m_Handle = h; }

private:
    BodyHandle* m_Handle = nullptr;
    // Held while the body is not in a world yet (set before the first step).
    Vector3 m_PendingVelocity;
    Vector3 m_PendingAngularVelocity;
    bool m_ReportedNonFinite = false;
    bool RefuseNonFinite(Vector3 v, const char* what);
    friend class PhysicsWorld;
};

} // namespace tg
