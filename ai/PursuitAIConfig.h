#pragma once
// Tuning of the chaser and the settings asset that carries it beside the base tuning.

#include "ai/BaseAIConfigAsset.h"

namespace tg {

struct PursuitAIConfig {
    // Default, Vehicle, Terrain, Obstacle, Trigger, DetachedPart, 15 and 17: the target's layer
    // must be among them or the line of sight never reaches it.
    int ObstacleHitMask = 179457;
    float HitPointHeight = 0.5f;                // m, along world up, added to the ray origin
    float VisibilityArea = 150;                 // m, reach of the line-of-sight ray
    float VisibilityAreaIgnoreObstacle = 30;    // m, noticed within this without any ray
    float HitDellayTime = 5;                    // s between two line-of-sight rays

    void Reflect(Reflector& r) {
        r.Field("ObstacleHitMask", ObstacleHitMask);
        r.Field("HitPointHeight", HitPointHeight);
        r.Field("VisibilityArea", VisibilityArea);
        r.Field("VisibilityAreaIgnoreObstacle", VisibilityAreaIgnoreObstacle);
        r.Field("HitDellayTime", HitDellayTime);
    }
};

class PursuitAIConfigAsset : public BaseAIConfigAsset {
    TG_ASSET(PursuitAIConfigAsset)
public:
    tg::PursuitAIConfig PursuitAIConfig;
    void Reflect(Reflector& r) override {
        BaseAIConfigAsset::Reflect(r);
        r.Field("PursuitAIConfig", PursuitAIConfig);
    }
};

} // namespace tg
