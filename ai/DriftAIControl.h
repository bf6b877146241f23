#pragma once
// A path follower that throws its car sideways through corners. It steers at the midpoint of two
// look-ahead points and, when the heading error is large, stops braking with the pedal and pulls
// the handbrake instead, so the car slides. One ray along the average of heading and travel
// looks for traffic. It keeps no lateral offset: it drives the path line.

#include "engine/physics/Physics.h"
#include "ai/DriftAIConfig.h"
#include "ai/PositioningAIControl.h"

namespace tg {

class Rigidbody;

class DriftAIControl : public PositioningAIControl {
    TG_COMPONENT(DriftAIControl)
public:
    tg::DriftAIConfig DriftAIConfig;

    Vector3 TargetPointResult;            // world, the point actually steered at
    RoutePoint TargetPoint;               // near look-ahead point
    RoutePoint TurnPredictionPoint;       // far look-ahead point
    Ref<Rigidbody> AheadRB;               // body hit by the traffic probe
    float DistanceToAheadRB = 3.4028235e38f;  // m; largest float when none
    RaycastHit MainHit{};                 // the last probe result
    float LastMainHitTime = 0;            // clock s
    float StartPointDistance = 0;         // m ahead of the car's centre where the probe starts

    void Start() override;
    void FixedUpdate() override;
    const char* DriverKind() const override { return "drift"; }

    // Pedal and handbrake for a heading error (deg, absolute) and the speed error f (target /
    // speed − 1): past half the look angle the car never brakes with the pedal and pulls the
    // handbrake when it is more than 20 % too fast.
    struct Pedals {
        float vertical;
        bool handBrake;
    };
    static Pedals DriftPedals(float absAngleDeg, float speedError, const tg::BaseAIConfig& c);
    // Target speed (m/s) for a heading error; the path's limit is applied afterwards, not blended.
    static float TargetSpeed(float absAngleDeg, const tg::BaseAIConfig& c);
    // The target speed with a body ahead at `gap` metres moving at aheadSpeed (m/s).
    static float TrafficSpeed(float targetSpeed, float aheadSpeed, float gap, const tg::DriftAIConfig& c);

private:
    void ForwardStep();
    void TrafficProbe();
};

} // namespace tg
