/*
 * Drives a car along its path and lets it slide in sharp turns. Each physics step first runs the
 * base path step, then either continues a reversal or sets pedals, handbrake and steering from the
 * heading error to a point ahead. The traffic probe runs last, so the body it finds slows the car
 * from the next step on.
 */
#include "ai/DriftAIControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "ai/AIDriving.h"

namespace tg {

TG_REGISTER_COMPONENT(DriftAIControl);

void DriftAIControl::Start() {
    PositioningAIControl::Start();
    if (!StartedOk()) return;
    // An asset of another kind, or none, fails the cast and leaves the default drift tuning.
    if (auto* asset = dynamic_cast<DriftAIConfigAsset*>(AIConfigAsset.Get())) {
        DriftAIConfig = asset->DriftAIConfig;
    } else {
        DriftAIConfig = tg::DriftAIConfig{};
    }
    const Vector3 s = CarBounds().Size();
    // Half the longest side plus 0.5 m: a car 4.5 m long gives 2.75 m, so a full-length offset
    // starts the ray beyond the car's end.
    StartPointDistance = Mathf::Max(s.x, Mathf::Max(s.y, s.z)) * 0.5f + 0.5f;
}

void DriftAIControl::FixedUpdate() {
    if (!StartedOk()) return;
    // Tested before anything else, so a finished car is held by the handbrake and stuck recovery
    // never sees it standing.
    if (Finished()) {
        SetHandBrake(true);
        SetHorizontal(0);
        SetVertical(0);
        return;
    }
    PositioningAIControl::FixedUpdate();
    if (m_Stuck.Reverse) {
        RunReversing();
        return;
    }
    ForwardStep();
    TrafficProbe();
}

// A factor of 1 gives MaxSpeed and 0 gives MinSpeed; with 80 and 6, a factor of 0.5 gives 43 m/s.
float DriftAIControl::TargetSpeed(float absAngleDeg, const tg::BaseAIConfig& c) {
    const float k = AIDriving::TurnFactor(absAngleDeg, c.LookAngleSppedFactor);
    return Mathf::Clamp(c.MinSpeed + k * (c.MaxSpeed - c.MinSpeed), c.MinSpeed, c.MaxSpeed);
}

// Aiming for 40 m/s with a body at 20 m/s, 7.5 m away and a reach of 15 m, the result is 30. The
// minimum keeps a faster body from pulling the target up.
float DriftAIControl::TrafficSpeed(float targetSpeed, float aheadSpeed, float gap, const tg::DriftAIConfig& c) {
    const float t = c.ObstacleHitDistance > 0 ? gap / c.ObstacleHitDistance : 1.0f;
    return Mathf::Min(targetSpeed, Mathf::Lerp(aheadSpeed, targetSpeed, t));
}

DriftAIControl::Pedals DriftAIControl::DriftPedals(float absAngleDeg, float f, const tg::BaseAIConfig& c) {
    // With a look angle of 30°, an error of 20° and f = −0.3 give no pedal and the handbrake; at
    // 10° the same f brakes by 0.3.
    if (absAngleDeg > c.LookAngleSppedFactor * 0.5f) return {Mathf::Clamp01(f), f < -0.2f};
    return {Mathf::Clamp(f, -1.0f, 1.0f), false};
}

void DriftAIControl::ForwardStep() {
    tg::AIPath& path = *AIPath;
    const Transform& t = transform();
    const float v = CarSpeed();
    const float p = ProgressDistance;
    // At 20 m/s the default tuning looks 5 + 0.5 · 20 = 15 m ahead here and 11 + 0.6 · 20 = 23 m
    // for the turn prediction.
    TargetPoint = path.GetRoutePoint(p + BaseAIConfig.OffsetToTargetPoint + BaseAIConfig.SpeedFactorToTargetPoint * v);
    TurnPredictionPoint =
        path.GetRoutePoint(p + BaseAIConfig.OffsetTurnPrediction + BaseAIConfig.SpeedFactorToTurnPrediction * v);
    TargetPointResult = (TargetPoint.Position + TurnPredictionPoint.Position) * 0.5f;

    const float a = AIDriving::FlatAngleTo(t, TargetPointResult);
    const float absA = Mathf::Abs(a);
    float e = TargetSpeed(absA, BaseAIConfig);
    if (AheadRB) e = TrafficSpeed(e, AheadRB->velocity().Magnitude(), DistanceToAheadRB, DriftAIConfig);
    const Pedals pedals = DriftPedals(absA, AIDriving::SpeedError(Mathf::Min(e, SpeedLimit), v), BaseAIConfig);
    SetVertical(pedals.vertical);
    SetHandBrake(pedals.handBrake);
    SetHorizontal(AIDriving::SteerValue(a, CarMaxSteerAngle(), BaseAIConfig.SetSteerAngleMultiplayer));

    // Last, so that recovery can override the controls just set; −1 asks for full reverse.
    RunStuckRecovery(-1.0f);
}

void DriftAIControl::TrafficProbe() {
    const float now = Time::time();
    // Between probes the last body and gap are kept, while ForwardStep reads that body's velocity
    // afresh.
    if (now - LastMainHitTime < DriftAIConfig.HitDellayTime) return;
    AheadRB.Reset();
    LastMainHitTime = now;
    DistanceToAheadRB = 3.4028235e38f;
    const Transform& t = transform();
    // Half-way between heading and travel, not normalised again: shorter than 1 in a slide, half
    // the heading at a standstill. Only the ray's start uses its length.
    const Vector3 d = (t.forward() + CarVelocity().Normalized()) * 0.5f;
    const Vector3 origin = t.TransformPoint(Vector3(0, DriftAIConfig.HitPointHeight, 0)) + d * StartPointDistance;
    const Vector3 dir = d.Normalized();
    MainHit = RaycastHit{};
    // The direction is zero when the car rolls straight backwards, as heading and travel cancel
    // out; no ray is cast then.
    if (dir.SqrMagnitude() > 0 &&
        Physics::Raycast(origin, dir, MainHit, DriftAIConfig.ObstacleHitDistance, DriftAIConfig.ObstacleHitMask)) {
        DistanceToAheadRB = MainHit.distance;
        // ForwardStep looks only at AheadRB, so a hit without a rigid body does not slow the car.
        AheadRB = Ref<Rigidbody>(MainHit.rigidbody);
    } else {
        MainHit = RaycastHit{};
    }
}

} // namespace tg
