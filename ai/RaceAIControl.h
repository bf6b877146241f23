#pragma once
// The racing opponent. It drives along its AIPath as fast as the speed limits and the curvature
// ahead allow, slows behind slower traffic and moves sideways within the overtaking zones to get
// past. It feels the world with five short rays: three forward main probes (left front corner,
// right front corner, nose) and two flank probes along the rear corners.

#include <array>

#include "engine/physics/Physics.h"
#include "ai/PositioningAIControl.h"
#include "ai/RaceAIConfig.h"

namespace tg {

class Rigidbody;

class RaceAIControl : public PositioningAIControl {
    TG_COMPONENT(RaceAIControl)
public:
    tg::RaceAIConfig RaceAIConfig;

    RoutePoint TargetPoint;               // steering target on the path
    RoutePoint TurnPredictionPoint;       // farther point that judges the coming turn
    float CurrentHorizontalOffset = 0;    // m from the path line, positive to the right
    Vector3 HorizontalOffset;             // m, world, that offset as a displacement
    Ref<Rigidbody> AheadRB;               // body of the nearest main-probe hit
    float DistanceToAheadCollider = 3.4028235e38f;  // m, nearest main-probe hit; largest float when none
    std::array<RaycastHit, 3> MainHits{};         // 0 left, 1 right, 2 nose
    std::array<RaycastHit, 2> AdditionalHits{};   // 0 left rear, 1 right rear
    std::array<Vector3, 3> MainHitPoints{};       // car-local origins
    std::array<Vector3, 2> AdditionalHitPoints{}; // car-local origins
    float LastMainHitsTime = 0;           // clock s
    float LastAdditionalHitsTime = 0;     // clock s
    // The body the main probes saw last, kept while it stands ahead after they lose it: the body
    // ahead while it is in the lane, the side to pass it on while it is beside (see KeepInSight).
    Ref<Rigidbody> LostAheadRB;

    void Start() override;
    void FixedUpdate() override;
    const char* DriverKind() const override { return "race"; }

    // ---- the decisions, as plain functions of what the driver sees --------------------------

    // Target speed (m/s) for a turn-prediction heading error (deg) and the path's limit there.
    static float TargetSpeed(float turnAngleDeg, float speedLimit, const tg::BaseAIConfig& c);
    // The target speed with a body ahead: within 2 m capped between the body's speed and the
    // target by Aggressiveness, relaxing linearly back to the target at ObstacleHitDistance + 2 m.
    static float TrafficSpeed(float targetSpeed, float aheadSpeed, float gap, const tg::RaceAIConfig& c);

    // What the probes last saw, as the lateral choice reads it.
    struct ProbeView {
        std::array<bool, 3> main{};          // left, right, nose hit
        std::array<float, 3> mainDistance{}; // m
        std::array<bool, 2> additional{};    // left rear, right rear hit
    };
    // Lateral target (m, positive right) within a zone of `left` and `right` metres.
    static float LateralTarget(const ProbeView& probes, float currentOffset, float left, float right,
                               float offsetToTargetPoint);
    // Next CurrentHorizontalOffset towards `target`: at most rate·dt·ChangeHorizontalOffsetSpeed,
    // then kept within the zone. rate is 1 − gap/ObstacleHitDistance behind a moving body, else 0.2.
    static float StepOffset(float current, float target, float rate, float dt, float left, float right,
                            const tg::RaceAIConfig& c);
    // What becomes of a body the probes lost, at `local` (its centre in this car's frame) from a
    // car of `size` (car-local bounds size), with `gap` the distance to it (m, nose to tail,
    // taking it for a car of the same length): still in the lane ahead (the body ahead, its speed
    // capping this driver's), ahead but beside the lane (passed on the side taken), or gone
    // (behind the nose, out of reach, or far aside).
    enum class Sight { InLane, Aside, Gone };
    static Sight SightOf(Vector3 local, Vector3 size, float reach, float& gap);

private:
    void ForwardStep();
    void MainProbes();
    void AdditionalProbes();
    void KeepInSight();
    ProbeView View() const;
};

} // namespace tg
