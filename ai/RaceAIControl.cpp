#include "ai/RaceAIControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "ai/AIDriving.h"

namespace tg {

TG_REGISTER_COMPONENT(RaceAIControl);

namespace {
constexpr float kNoHit = 3.4028235e38f;
// m beyond a car's width by which a body counts as in the lane (a car passing half a width aside
// still clips its corner), and as beside it, to be passed on the side taken (the widest zones).
constexpr float kLaneMargin = 0.3f;
constexpr float kPassingRoom = 3.5f;
}

void RaceAIControl::Start() {
    PositioningAIControl::Start();
    if (!StartedOk()) return;
    if (auto* asset = dynamic_cast<RaceAIConfigAsset*>(AIConfigAsset.Get())) {
        RaceAIConfig = asset->RaceAIConfig;
    } else {
        RaceAIConfig = tg::RaceAIConfig{};
    }
    const Bounds b = CarBounds();
    const Vector3 s = b.Size();
    const float h = RaceAIConfig.HitPointHeight, w = s.x * 0.5f, l = s.z * 0.5f;
    MainHitPoints[0] = {-(w + RaceAIConfig.OffsetForMainHitPoints), h, l};
    MainHitPoints[1] = {w + RaceAIConfig.OffsetForMainHitPoints, h, l};
    MainHitPoints[2] = {b.center.x, h, l + 1};
    AdditionalHitPoints[0] = {-(w + RaceAIConfig.OffsetForAdditionalHitPoints), h, -l};
    AdditionalHitPoints[1] = {w + RaceAIConfig.OffsetForAdditionalHitPoints, h, -l};
}

void RaceAIControl::FixedUpdate() {
    if (!StartedOk()) return;
    SetHandBrake(Finished());
    if (Finished()) {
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
    MainProbes();
    AdditionalProbes();
}

float RaceAIControl::TargetSpeed(float turnAngleDeg, float speedLimit, const tg::BaseAIConfig& c) {
    const float k = AIDriving::TurnFactor(Mathf::Abs(turnAngleDeg), c.LookAngleSppedFactor);
    return Mathf::Clamp(c.MinSpeed + k * (speedLimit - c.MinSpeed), c.MinSpeed, c.MaxSpeed);
}

float RaceAIControl::TrafficSpeed(float targetSpeed, float aheadSpeed, float gap, const tg::RaceAIConfig& c) {
    const float m = Mathf::Lerp(aheadSpeed, targetSpeed, c.Aggressiveness);
    const float relax = c.ObstacleHitDistance > 0 ? Mathf::Clamp01((gap - 2.0f) / c.ObstacleHitDistance) : 1.0f;
    return Mathf::Min(targetSpeed, Mathf::Lerp(m, targetSpeed, relax));
}

float RaceAIControl::LateralTarget(const ProbeView& p, float current, float left, float right,
                                   float offsetToTargetPoint) {
    const bool l = p.main[0], r = p.main[1], nose = p.main[2];
    if (l && r) {
        // Both front corners see something: go to the side of the farther hit. The same rule holds
        // when the steering target sits at the car (no look-ahead offset), where nothing better
        // tells the sides apart.
        (void)offsetToTargetPoint;
        return p.mainDistance[0] < p.mainDistance[1] ? right : -left;
    }
    if (l) return right;
    if (r) return -left;
    if (nose) return current > 0 ? right : -left;
    if ((!p.additional[0] && current > 0) || (!p.additional[1] && current < 0)) return 0.0f;
    return current;
}

float RaceAIControl::StepOffset(float current, float target, float rate, float dt, float left, float right,
                                const tg::RaceAIConfig& c) {
    const float next = Mathf::MoveTowards(current, target, rate * dt * c.ChangeHorizontalOffsetSpeed);
    // Max before min: a zone given with negative widths still ends at a single line.
    return Mathf::Min(Mathf::Max(next, -left), right);
}

RaceAIControl::ProbeView RaceAIControl::View() const {
    ProbeView v;
    for (int i = 0; i < 3; ++i) {
        v.main[i] = MainHits[i].collider != nullptr;
        v.mainDistance[i] = MainHits[i].distance;
    }
    for (int i = 0; i < 2; ++i) v.additional[i] = AdditionalHits[i].collider != nullptr;
    // A body kept in sight reads as seen by the nose: the driver keeps to the side it has taken.
    if (LostAheadRB && !v.main[0] && !v.main[1] && !v.main[2]) v.main[2] = true;
    return v;
}

void RaceAIControl::ForwardStep() {
    tg::AIPath& path = *AIPath;
    const Transform& t = transform();
    const float v = CarSpeed();
    const float p = ProgressDistance;
    TargetPoint = path.GetRoutePoint(p + BaseAIConfig.OffsetToTargetPoint + BaseAIConfig.SpeedFactorToTargetPoint * v);
    TurnPredictionPoint =
        path.GetRoutePoint(p + BaseAIConfig.OffsetTurnPrediction + BaseAIConfig.SpeedFactorToTurnPrediction * v);

    float e = TargetSpeed(AIDriving::FlatAngleTo(t, TurnPredictionPoint.Position), SpeedLimit, BaseAIConfig);
    if (AheadRB) e = TrafficSpeed(e, AheadRB->velocity().Magnitude(), DistanceToAheadCollider, RaceAIConfig);
    SetVertical(AIDriving::PedalDemand(Mathf::Min(SpeedLimit, e), v));

    const float left = TargetPoint.OvertakeZoneLeft, right = TargetPoint.OvertakeZoneRight;
    const float target = LateralTarget(View(), CurrentHorizontalOffset, left, right, BaseAIConfig.OffsetToTargetPoint);
    const float rate = AheadRB ? 1.0f - DistanceToAheadCollider / RaceAIConfig.ObstacleHitDistance : 0.2f;
    CurrentHorizontalOffset =
        StepOffset(CurrentHorizontalOffset, target, rate, Time::fixedDeltaTime(), left, right, RaceAIConfig);

    // Right of the path direction, kept horizontal: −(direction × up) in this left-handed frame.
    const Vector3 side = (-Vector3::Cross(TargetPoint.Direction.Normalized(), Vector3::Up())).Normalized();
    HorizontalOffset = side * CurrentHorizontalOffset;
    const float b = AIDriving::FlatAngleTo(t, TargetPoint.Position + HorizontalOffset);
    SetHorizontal(AIDriving::SteerValue(b, CarMaxSteerAngle(), BaseAIConfig.SetSteerAngleMultiplayer));

    RunStuckRecovery(-Vertical());
}

void RaceAIControl::MainProbes() {
    const float now = Time::time();
    if (now - LastMainHitsTime < RaceAIConfig.MainHitDellayTime) return;
    AheadRB.Reset();
    LastMainHitsTime = now;
    DistanceToAheadCollider = kNoHit;
    const Transform& t = transform();
    for (int i = 0; i < 3; ++i) {
        const Vector3 local =
            Vector3(-MainHitPoints[i].x * RaceAIConfig.OffsetForMainHitDirections, 0, RaceAIConfig.ObstacleHitDistance)
                .Normalized();
        const float reach = i == 2 ? RaceAIConfig.ObstacleHitDistance * 0.5f : RaceAIConfig.ObstacleHitDistance;
        MainHits[i] = RaycastHit{};
        if (Physics::Raycast(t.TransformPoint(MainHitPoints[i]), t.TransformDirection(local), MainHits[i], reach,
                             RaceAIConfig.ObstacleHitMask)) {
            if (MainHits[i].distance < DistanceToAheadCollider) {
                DistanceToAheadCollider = MainHits[i].distance;
                AheadRB = Ref<Rigidbody>(MainHits[i].rigidbody);
            }
        } else {
            MainHits[i] = RaycastHit{};
        }
    }
    KeepInSight();
}

RaceAIControl::Sight RaceAIControl::SightOf(Vector3 local, Vector3 size, float reach, float& gap) {
    gap = Mathf::Max(local.z - size.z, 0.0f);
    if (local.z <= 0 || local.z - size.z > reach) return Sight::Gone;
    const float aside = Mathf::Abs(local.x);
    if (aside < size.x + kLaneMargin) return Sight::InLane;
    return aside < size.x + kPassingRoom ? Sight::Aside : Sight::Gone;
}

void RaceAIControl::KeepInSight() {
    // A driver that has begun to move aside for a slow or stopped car yaws a degree or two, and its
    // straight probes then look past that car for a few cycles; a driver already beside its lane
    // sees it with none (the flank probes run inside its width). Forgetting it would lift the
    // traffic cap and send the driver back to the line in front of it: it would clip its corner.
    if (AheadRB) {
        LostAheadRB = AheadRB;
        return;
    }
    if (DistanceToAheadCollider != kNoHit) return;   // a static obstacle in view: its own rule
    Rigidbody* lost = LostAheadRB.Get();
    if (!lost) return;
    float gap = 0;
    switch (SightOf(transform().InverseTransformPoint(lost->position()), CarBounds().Size(),
                    RaceAIConfig.ObstacleHitDistance, gap)) {
        case Sight::InLane:
            AheadRB = LostAheadRB;
            DistanceToAheadCollider = gap;
            break;
        case Sight::Aside: break;   // only the side is kept (View)
        case Sight::Gone: LostAheadRB.Reset(); break;
    }
}

void RaceAIControl::AdditionalProbes() {
    const float now = Time::time();
    if (now - LastAdditionalHitsTime < RaceAIConfig.AdditionalHitDellayTime) return;
    LastAdditionalHitsTime = now;
    const Transform& t = transform();
    const float reach = RaceAIConfig.ObstacleHitDistance + CarBounds().Size().z;
    for (int i = 0; i < 2; ++i) {
        AdditionalHits[i] = RaycastHit{};
        if (!Physics::Raycast(t.TransformPoint(AdditionalHitPoints[i]), t.forward(), AdditionalHits[i], reach,
                              RaceAIConfig.ObstacleHitMask))
            AdditionalHits[i] = RaycastHit{};
    }
}

} // namespace tg
