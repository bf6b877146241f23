#pragma once
// Tuning of the drifting driver and the settings asset that carries it beside the base tuning.

#include "ai/BaseAIConfigAsset.h"

namespace tg {

struct DriftAIConfig {
    float ObstacleHitDistance = 15;   // m, reach of the traffic probe; a body farther off stops mattering
    float HitPointHeight = 0.5f;      // m, probe origin's height in the car's frame
    int ObstacleHitMask = 256;        // layers the probe hits (Vehicle)
    float HitDellayTime = 0.5f;       // s between two probes

    void Reflect(Reflector& r) {
        r.Field("ObstacleHitDistance", ObstacleHitDistance);
        r.Field("HitPointHeight", HitPointHeight);
        r.Field("ObstacleHitMask", ObstacleHitMask);
        r.Field("HitDellayTime", HitDellayTime);
    }
};

class DriftAIConfigAsset : public BaseAIConfigAsset {
    TG_ASSET(DriftAIConfigAsset)
public:
    tg::DriftAIConfig DriftAIConfig;
    void Reflect(Reflector& r) override {
        BaseAIConfigAsset::Reflect(r);
        r.Field("DriftAIConfig", DriftAIConfig);
    }
};

} // namespace tg
