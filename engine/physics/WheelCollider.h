#pragma once
// The physics wheel: a suspended wheel that casts down its suspension travel, pushes its body
// with a spring and damper, measures slip at the contact, takes grip from friction curves and
// turns under motor and brake torque. The model and its derivation are in docs/physics.md.
//
// Local frame: the wheel object's down axis is the suspension direction, its forward the rolling
// direction (before steer), its right the axle.

#include <cmath>

#include "engine/core/Component.h"
#include "engine/math/Mathf.h"

namespace tg {

class Collider;
class Rigidbody;
struct WheelHandle;

// Friction from slip: a two-piece spline from (0, 0) to the extremum and on to the asymptote,
// with zero slope at both knots, flat beyond the asymptote, all scaled by stiffness.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    float Evaluate(float slip) const;  // slip taken as |slip| (inline below: the wheel solver calls it every sub-step)
    void Reflect(Reflector& r);
};

struct JointSpring {
    float spring = 0;          // N/m (or N·m/deg for joints)
    float damper = 0;          // N·s/m
    float targetPosition = 0;  // wheels: fraction of the travel, 0 full extension, 1 full compression
    void Reflect(Reflector& r);
};

struct WheelHit {
    Vector3 point;             // contact point, world
    Vector3 normal;            // ground normal, world
    Vector3 forwardDir;        // rolling direction on the ground plane, world
    Vector3 sidewaysDir;       // axle direction on the ground plane, world (to the wheel's right)
    float force = 0;           // suspension force this step, N
    // Slip ratio (ω·r − v_long) / max(|v_long|, v_min): positive when the tyre turns faster than the
    // ground passes (driving spin), negative when slower (braking, locked at −1).
    float forwardSlip = 0;
    // Lateral slip as a velocity ratio v_lat / max(|v_long|, v_min), positive when the contact
    // slides towards the wheel's right.
    float sidewaysSlip = 0;
    Collider* collider = nullptr;
};

// What a designer sets on a WheelCollider (and the sub-steps its vehicle configures): content
// fills it, a clone copies it; commands and contact state stay in the component.
struct WheelColliderSettings {
    Vector3 center;                     // wheel centre at full extension, local
    float radius = 0.35f;               // m
    float mass = 20.0f;                 // kg
    float wheelDampingRate = 0.25f;     // N·m·s of rolling resistance on the wheel's spin
    float suspensionDistance = 0.3f;    // m of travel
    float forceAppPointDistance = 0.0f; // m above the contact at which tyre forces act (0 = contact)
    JointSpring suspensionSpring{35000.0f, 4500.0f, 0.5f};
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float m_SubstepThreshold = 5.0f;
    int m_StepsBelow = 5;
    int m_StepsAbove = 5;

protected:
    bool m_Enabled = true;
};

class WheelCollider final : public Component, public WheelColliderSettings {
    TG_COMPONENT(WheelCollider)
public:
    WheelCollider();
    WheelCollider(const WheelCollider& o);
    ~WheelCollider() override;

    // Commands (hold until changed).
    float motorTorque = 0;              // N·m, positive drives forward
    float brakeTorque = 0;              // N·m, ≥ 0
    float steerAngle = 0;               // degrees about the local up axis, positive to the right
    // The grip of the surface under the wheel: it scales both friction curves, whose own
    // stiffness stays as the designer set it (the vehicle's wheel sets it from the ground).
    float groundStiffness = 1;

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool e);            // a disabled wheel neither pushes nor reports ground

    float rpm() const { return m_Rpm; } // signed, positive rolling forward
    bool isGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    // Wheel centre with suspension, and rotation with steer and spin.
    void GetWorldPose(Vector3& pos, Quaternion& rot) const;
    float sprungMass() const;           // kg of body weight this wheel carries at rest
    float suspensionCompression() const; // 0 full extension … 1 full compression

    // Integration sub-steps by speed: below `speedThreshold` m/s use `stepsBelow`, else `stepsAbove`.
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);

    Rigidbody* attachedRigidbody() const;
    void Reflect(Reflector& r) override;

    // Backend state.
    WheelHandle* Internal_Handle() const { return m_Handle; }
    void Internal_SetHandle(WheelHandle* h) { m_Handle = h; }
    float m_Rpm = 0;
    float m_SpinAngle = 0;              // degrees, for the visual pose
    float m_Compression = 0;
    bool m_Grounded = false;
    WheelHit m_Hit;

private:
    WheelHandle* m_Handle = nullptr;
};

namespace detail {
// Cubic from (x0, y0) to (x1, y1) with zero slope at both ends.
inline float FlatEnded(float x, float x0, float y0, float x1, float y1) {
    if (!(x1 > x0)) return y1;
    const float t = Mathf::Clamp01((x - x0) / (x1 - x0));
    return y0 + (y1 - y0) * t * t * (3.0f - 2.0f * t);
}
} // namespace detail

inline float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    if (!std::isfinite(s)) s = asymptoteSlip;
    float v;
    if (s <= extremumSlip) v = detail::FlatEnded(s, 0.0f, 0.0f, extremumSlip, extremumValue);
    else if (s <= asymptoteSlip) v = detail::FlatEnded(s, extremumSlip, extremumValue, asymptoteSlip, asymptoteValue);
    else v = asymptoteValue;
    return v * stiffness;
}

} // namespace tg
