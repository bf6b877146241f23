/*
 * Holds a car still until its target is noticed, then drives it at a point predicted from the
 * target's position and velocity. Each physics step either continues a reversing manoeuvre or runs
 * ForwardStep and then NoticingCheck, so driving begins the step after InPursuit is set. That flag
 * is never cleared here, which makes noticing a one-way switch. The chase counters feed the
 * summary.
 */
#include "ai/PursuitAIControl.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "ai/AIDriving.h"

namespace tg {

TG_REGISTER_COMPONENT(PursuitAIControl);

void PursuitAIControl::Start() {
    BaseAIControl::Start();
    // A missing asset or one of another type fails the cast and gives the default tuning,
    // replacing whatever PursuitAIConfig held.
    if (auto* asset = dynamic_cast<PursuitAIConfigAsset*>(AIConfigAsset.Get())) {
        PursuitAIConfig = asset->PursuitAIConfig;
    } else {
        PursuitAIConfig = tg::PursuitAIConfig{};
    }
    // Squared once here so the noticing check needs no square root: 30 m becomes 900. Later
    // changes to the radius have no effect until Start runs again.
    VisibilityAreaIgnoreObstacleSqr = PursuitAIConfig.VisibilityAreaIgnoreObstacle * PursuitAIConfig.VisibilityAreaIgnoreObstacle;
    const Vector3 s = CarBounds().Size();
    // Half the longest side plus 0.1 m: a car of 2 × 1.5 × 4.6 m starts its ray 2.4 m from its
    // position.
    StartHitPointDistance = Mathf::Max(s.x, Mathf::Max(s.y, s.z)) * 0.5f + 0.1f;
}

void PursuitAIControl::FixedUpdate() {
    if (m_Stuck.Reverse) {
        RunReversing();
    } else {
        ForwardStep();
        NoticingCheck();
    }
    if (InPursuit && TargetRB) {
        // Counted while reversing too, so recovery time lowers or raises the share like any other
        // chase step.
        ++ChaseSteps;
        if ((TargetRB->position() - transform().position()).SqrMagnitude() <= 50.0f * 50.0f) ++ChaseStepsWithin50;
    }
}

float PursuitAIControl::TargetSpeed(float turnAngleDeg, bool targetBehind, const tg::BaseAIConfig& c) {
    if (targetBehind) return c.MinSpeed;
    const float k = AIDriving::TurnFactor(Mathf::Abs(turnAngleDeg), c.LookAngleSppedFactor);
    // With limits of 5 and 45 m/s, a turn factor of 0.5 gives 25 m/s.
    return Mathf::Clamp(c.MinSpeed + k * (c.MaxSpeed - c.MinSpeed), c.MinSpeed, c.MaxSpeed);
}

bool PursuitAIControl::LetsPass(Vector3 targetLocal, float targetAlong, float ownSpeed) {
    constexpr float kOvertaking = 2.0f;   // m/s faster than the chaser: it is coming past
    return targetLocal.z < 0 && targetAlong > ownSpeed + kOvertaking;
}

void PursuitAIControl::ForwardStep() {
    // Without a target the chaser has nothing to notice and keeps waiting.
    if (!InPursuit || !TargetRB) {
        // Also reached if the target reference becomes empty during a pursuit. Returning here
        // skips the stuck recovery, so a waiting car is not put through it.
        SetHorizontal(0);
        SetVertical(0);
        SetHandBrake(true);
        return;
    }
    SetHandBrake(false);
    const Transform& t = transform();
    const Vector3 p = TargetRB->position();
    const Vector3 v = TargetRB->velocity();
    // Here the look-ahead values are seconds of the target's motion.
    TargetPoint = p + v * BaseAIConfig.OffsetToTargetPoint + v * BaseAIConfig.SpeedFactorToTargetPoint;
    TurnPredictionPoint = p + v * BaseAIConfig.OffsetTurnPrediction + v * BaseAIConfig.SpeedFactorToTurnPrediction;

    // A patrol waiting ahead of its target lets it come past and then follows it; turned for it,
    // it would pull out in front of it and, on a walled road, block it.
    if (LetsPass(t.InverseTransformPoint(p), Vector3::Dot(v, t.forward()), CarSpeed())) {
        // The pedal is held at -1 until the car is nearly stopped, then released as the handbrake
        // takes over.
        const bool still = CarSpeed() < 0.5f;
        SetHorizontal(0);
        SetVertical(still ? 0.0f : -1.0f);
        SetHandBrake(still);
        return;
    }
    const bool behind = t.InverseTransformPoint(TargetPoint).z < 0.0f;
    // Speed follows the turn prediction point, while steering below follows TargetPoint.
    const float e = TargetSpeed(AIDriving::FlatAngleTo(t, TurnPredictionPoint), behind, BaseAIConfig);
    SetVertical(AIDriving::PedalDemand(e, CarSpeed()));
    const float b = AIDriving::FlatAngleTo(t, TargetPoint);
    SetHorizontal(AIDriving::SteerValue(b, CarMaxSteerAngle(), BaseAIConfig.SetSteerAngleMultiplayer));

    // Comes after the pedal is set because it is passed this step's value, negated.
    RunStuckRecovery(-Vertical());
}

void PursuitAIControl::NoticingCheck() {
    if (InPursuit || !TargetRB) return;
    const Vector3 own = transform().position();
    const Vector3 target = TargetRB->position();
    const float now = Time::time();
    // Direction and obstacles do not matter at this range. A zero distance also ends here, so the
    // direction normalised below has a length.
    if ((target - own).SqrMagnitude() <= VisibilityAreaIgnoreObstacleSqr) {
        InPursuit = true;
        NoticedTime = now;
        return;
    }
    // LastHitTime starts at 0, so with a 5 s delay no ray is cast before the clock reaches 5 s.
    if (now - LastHitTime < PursuitAIConfig.HitDellayTime) return;
    LastHitTime = now;
    ++m_RaysCast;
    const Vector3 d = (target - own).Normalized();
    // The height is added after the direction is fixed, so the ray runs parallel to the line
    // between the two positions, not towards the target's own.
    const Vector3 origin = own + d * StartHitPointDistance + Vector3::Up() * PursuitAIConfig.HitPointHeight;
    Hit = RaycastHit{};
    const bool hit = Physics::Raycast(origin, d, Hit, PursuitAIConfig.VisibilityArea, PursuitAIConfig.ObstacleHitMask);
    if (!hit) Hit = RaycastHit{};
    const bool inFront = Vector3::Dot(d, transform().forward()) > 0.0f;
    // The target must lie less than 90° off the heading and be the body that was hit; otherwise
    // the chaser waits for the next ray.
    if (inFront && hit && Hit.rigidbody == TargetRB.Get()) {
        InPursuit = true;
        NoticedTime = now;
    }
}

void PursuitAIControl::Reflect(Reflector& r) {
    BaseAIControl::Reflect(r);
    r.Field("TargetRB", TargetRB);
}

std::string PursuitAIControl::SummaryJson() const {
    std::string s = BaseAIControl::SummaryJson();
    s.pop_back();
    // Stays 0 when no chase has begun, avoiding a division by zero; 300 of 400 steps give 0.75.
    const float share = ChaseSteps > 0 ? static_cast<float>(ChaseStepsWithin50) / static_cast<float>(ChaseSteps) : 0.0f;
    return s + ", \"in_pursuit\": " + (InPursuit ? "true" : "false") + ", \"noticed_at_s\": " + SummaryNumber(NoticedTime, 2) +
           ", \"within_50m_share\": " + SummaryNumber(share, 3) + "}";
}

} // namespace tg
