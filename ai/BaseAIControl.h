#pragma once
// The part every computer driver shares: the six control values the car reads (the same ones a
// human's input gives), the binding to the car, the tuning record and boost zones. A driver sits
// on the car's root object beside its CarController and makes itself the car's control source.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/common/ICarControl.h"
#include "ai/AITrigger.h"
#include "ai/BaseAIConfig.h"
#include "ai/BaseAIConfigAsset.h"
#include "ai/StuckRecovery.h"

namespace tg {

class CarController;
class Collider;

// What a driver has done so far, for the runner's summary and the acceptance checks.
struct AIDriverStats {
    int Laps = 0;                     // whole laps of a looped path since the start position
    float BestLapSeconds = -1;        // s, fastest whole lap; −1 before the first
    float LastLapStartTime = 0;       // clock s at which the current lap began
    float ProgressMeters = 0;         // m along the path from the start position
    int Resets = 0;                   // car resets by stuck recovery
    int Reversals = 0;                // recovery reversals
    float MaxOffPathMeters = 0;       // m, largest horizontal distance from the progress point
    float OffPathSeconds = 0;         // s, current spell farther than OffPathLimit from the path
    float LongestOffPathSeconds = 0;  // s, longest such spell
    static constexpr float OffPathLimit = 10.0f;  // m
};

class BaseAIControl : public Behaviour, public ICarControl {
public:
    // Designer field.
    Ref<BaseAIConfigAsset> AIConfigAsset;  // where the tuning comes from; may be empty

    // Tuning in use.
    tg::BaseAIConfig BaseAIConfig;

    // ICarControl: read by the car every physics step.
    float Acceleration() const override { return m_Acceleration; }
    float BrakeReverse() const override { return m_BrakeReverse; }
    float Horizontal() const override { return m_Horizontal; }
    float Pitch() const override { return 0.0f; }
    bool HandBrake() const override { return m_HandBrake; }
    bool Boost() const override { return m_Boost; }

    // Both pedals as one: writing v gives Acceleration max(0, v) and BrakeReverse max(0, −v);
    // reading gives their sum (never negative), which is what the stuck test and the reversal
    // strength of the race and pursuit drivers use.
    float Vertical() const { return m_Acceleration + m_BrakeReverse; }

    Ref<CarController> Car;          // the car this driver controls
    Ref<AITrigger> ActiveTrigger;    // the boost zone the car is in

    // The tuning, read through the record in use.
    float MaxSpeed() const { return BaseAIConfig.MaxSpeed; }
    float MinSpeed() const { return BaseAIConfig.MinSpeed; }
    float SetSteerAngleMultiplayer() const { return BaseAIConfig.SetSteerAngleMultiplayer; }
    float OffsetToTargetPoint() const { return BaseAIConfig.OffsetToTargetPoint; }
    float SpeedFactorToTargetPoint() const { return BaseAIConfig.SpeedFactorToTargetPoint; }
    float OffsetTurnPrediction() const { return BaseAIConfig.OffsetTurnPrediction; }
    float SpeedFactorToTurnPrediction() const { return BaseAIConfig.SpeedFactorToTurnPrediction; }
    float LookAngleSppedFactor() const { return BaseAIConfig.LookAngleSppedFactor; }
    float ReverceWaitTime() const { return BaseAIConfig.ReverceWaitTime; }
    float ReverceTime() const { return BaseAIConfig.ReverceTime; }
    float BetweenReverceTimeForReset() const { return BaseAIConfig.BetweenReverceTimeForReset; }

    // Changes the current boost zone: leaving a zone that granted boost takes it away; entering
    // one draws against its BoostProbability.
    void SetActiveTrigger(AITrigger* trigger);

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Reflect(Reflector& r) override;

    // "race", "drift" or "pursuit" (the runner's summary).
    virtual const char* DriverKind() const = 0;
    const AIDriverStats& Stats() const { return m_Stats; }
    const StuckRecovery& Recovery() const { return m_Stuck; }
    // Summary entry of this driver, a JSON object.
    virtual std::string SummaryJson() const;
    // A figure for the summary: fixed decimals, null when it is not a finite number.
    static std::string SummaryNumber(float v, int decimals);

    // Every driver that has started and is still alive, in start order.
    static std::vector<BaseAIControl*> LiveDrivers();

protected:
    void SetVertical(float v) {
        m_Acceleration = v > 0.0f ? v : 0.0f;
        m_BrakeReverse = v < 0.0f ? -v : 0.0f;
    }
    void SetHorizontal(float h) { m_Horizontal = h; }
    void SetHandBrake(bool b) { m_HandBrake = b; }

    // Binds to the CarController on this object and becomes its control source; false when the
    // object has none.
    bool BindCar();
    void LoadBaseConfig();   // BaseAIConfig from AIConfigAsset, or the defaults
    void RegisterDriver();

    // Car state (0 / empty without a car).
    float CarSpeed() const;            // m/s, CurrentSpeed
    Bounds CarBounds() const;          // car-local
    float CarMaxSteerAngle() const;    // deg
    Vector3 CarVelocity() const;       // m/s, world, of the car's rigid body
    void ResetCar();

    // Stuck recovery at the end of a forward step, with the driver's own reverse demand (the
    // Vertical value to hold while reversing), and the step taken instead while reversing.
    void RunStuckRecovery(float reverseDemand);
    void RunReversing();

    StuckRecovery m_Stuck;
    AIDriverStats m_Stats;

private:
    float m_Acceleration = 0;   // 0 … 1
    float m_BrakeReverse = 0;   // 0 … 1
    float m_Horizontal = 0;     // −1 … 1, positive to the right
    bool m_HandBrake = false;
    bool m_Boost = false;
    bool m_Registered = false;
};

} // namespace tg
