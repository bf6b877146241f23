#pragma once
// Tuning of the racing opponent and the settings asset that carries it beside the base tuning.

#include "ai/BaseAIConfigAsset.h"

namespace tg {

struct RaceAIConfig {
    float Aggressiveness = 0.5f;               // 0 … 1: how little the driver gives way to a body ahead
    float ObstacleHitDistance = 15;            // m, reach of the side main probes; the nose reaches half
    float HitPointHeight = 0.5f;               // m, probe origins' height in the car's frame
    int ObstacleHitMask = 256;                 // layers the probes hit (Vehicle)
    float ChangeHorizontalOffsetSpeed = 3;     // m/s of lateral offset change before scaling
    float OffsetForMainHitPoints = 0.7f;       // m outside the half-width of the side main probes
    float OffsetForMainHitDirections = 0.8f;   // how strongly the main probes point inwards
    float OffsetForAdditionalHitPoints = 1.2f; // m outside the half-width of the flank probes
    float MainHitDellayTime = 0.4f;            // s between two cycles of main probes
    float AdditionalHitDellayTime = 0.6f;      // s between two cycles of flank probes

    void Reflect(Reflector& r) {
        r.Field("Aggressiveness", Aggressiveness);
        r.Field("ObstacleHitDistance", ObstacleHitDistance);
        r.Field("HitPointHeight", HitPointHeight);
        r.Field("ObstacleHitMask", ObstacleHitMask);
        r.Field("ChangeHorizontalOffsetSpeed", ChangeHorizontalOffsetSpeed);
        r.Field("OffsetForMainHitPoints", OffsetForMainHitPoints);
        r.Field("OffsetForMainHitDirections", OffsetForMainHitDirections);
        r.Field("OffsetForAdditionalHitPoints", OffsetForAdditionalHitPoints);
        r.Field("MainHitDellayTime", MainHitDellayTime);
        r.Field("AdditionalHitDellayTime", AdditionalHitDellayTime);
    }
};

class RaceAIConfigAsset : public BaseAIConfigAsset {
    TG_ASSET(RaceAIConfigAsset)
public:
    tg::RaceAIConfig RaceAIConfig;
    void Reflect(Reflector& r) override {
        BaseAIConfigAsset::Reflect(r);
        r.Field("RaceAIConfig", RaceAIConfig);
    }
};

} // namespace tg
