#pragma once
// A chaser. It waits with the handbrake on until it notices its target (close by, or seen in
// front of it along an unobstructed line), then drives at the target's predicted position for
// the rest of the scene. It follows no path.

#include "engine/physics/Physics.h"
#include "ai/BaseAIControl.h"
#include "ai/PursuitAIConfig.h"

namespace tg {

class Rigidbody;

class PursuitAIControl : public BaseAIControl {
    TG_COMPONENT(PursuitAIControl)
public:
    Ref<Rigidbody> TargetRB;                  // designer-set: the body to chase
    tg::PursuitAIConfig PursuitAIConfig;

    Vector3 TargetPoint;                      // world, predicted target position steered at
    Vector3 TurnPredictionPoint;              // world, farther prediction that judges the turn
    float VisibilityAreaIgnoreObstacleSqr = 0;// m²
    float LastHitTime = 0;                    // clock s of the last line-of-sight ray
    float StartHitPointDistance = 0;          // m from the car's centre where the ray starts
    RaycastHit Hit{};                         // the last ray result
    bool InPursuit = false;                   // the target has been noticed (for good)

    void Start() override;
    void FixedUpdate() override;
    void Reflect(Reflector& r) override;
    const char* DriverKind() const override { return "pursuit"; }
    std::string SummaryJson() const override;

    // Target speed (m/s) for the turn-prediction heading error (deg) and whether the target
    // point lies behind the car.
    static float TargetSpeed(float turnAngleDeg, bool targetBehind, const tg::BaseAIConfig& c);
    // Whether the chaser holds still and lets its target past: the target stands behind the
    // chaser's centre (`targetLocal`, in the chaser's frame) and comes up faster along the
    // chaser's heading (`targetAlong`, m/s) than the chaser drives (`ownSpeed`). Turning for it
    // then would pull out across its road, in front of it.
    static bool LetsPass(Vector3 targetLocal, float targetAlong, float ownSpeed);

    // Distance bookkeeping of the chase, for the summary and the acceptance checks.
    int ChaseSteps = 0;          // physics steps in pursuit
    int ChaseStepsWithin50 = 0;  // of those, with the target within 50 m
    float NoticedTime = -1;      // clock s at which the target was noticed

private:
    void ForwardStep();
    void NoticingCheck();
    int m_RaysCast = 0;
public:
    int RaysCast() const { return m_RaysCast; }
};

} // namespace tg
