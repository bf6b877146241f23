#pragma once
// The tuning every computer driver shares. Path followers read the look-ahead values as metres of
// path; the pursuit driver reads them as seconds of its target's motion.

#include "engine/core/Reflect.h"

namespace tg {

struct BaseAIConfig {
    float MaxSpeed = 80;                     // m/s, highest target speed
    float MinSpeed = 6;                      // m/s, lowest target speed (sharp turns)
    float SetSteerAngleMultiplayer = 2;      // gain from heading error to steering value
    float OffsetToTargetPoint = 5;           // m (s for pursuit), fixed look-ahead to the steering target
    float SpeedFactorToTargetPoint = 0.5f;   // m per m/s (s per m/s for pursuit), added look-ahead
    float OffsetTurnPrediction = 11;         // m (s), fixed look-ahead to the turn-prediction point
    float SpeedFactorToTurnPrediction = 0.6f;// m per m/s (s per m/s), added look-ahead
    float LookAngleSppedFactor = 30;         // deg, heading error at which the target speed is MinSpeed
    float ReverceWaitTime = 2;               // s stuck before recovery acts
    float ReverceTime = 2;                   // s a recovery reversal lasts
    float BetweenReverceTimeForReset = 6;    // s after a reversal in which a new stuck event resets

    void Reflect(Reflector& r) {
        r.Field("MaxSpeed", MaxSpeed);
        r.Field("MinSpeed", MinSpeed);
        r.Field("SetSteerAngleMultiplayer", SetSteerAngleMultiplayer);
        r.Field("OffsetToTargetPoint", OffsetToTargetPoint);
        r.Field("SpeedFactorToTargetPoint", SpeedFactorToTargetPoint);
        r.Field("OffsetTurnPrediction", OffsetTurnPrediction);
        r.Field("SpeedFactorToTurnPrediction", SpeedFactorToTurnPrediction);
        r.Field("LookAngleSppedFactor", LookAngleSppedFactor);
        r.Field("ReverceWaitTime", ReverceWaitTime);
        r.Field("ReverceTime", ReverceTime);
        r.Field("BetweenReverceTimeForReset", BetweenReverceTimeForReset);
    }
};

} // namespace tg
