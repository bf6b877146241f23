#pragma once
// Settings assets holding driver tuning (content/resources/ai/*.json). A driver takes the base
// record from any of them and its own extra record only from an asset of its own kind.
//   {"type": "RaceAIConfigAsset", "fields": {"AIConfig": {...}, "RaceAIConfig": {...}}}

#include "engine/core/Asset.h"
#include "ai/BaseAIConfig.h"

namespace tg {

class BaseAIConfigAsset : public Asset {
    TG_ASSET(BaseAIConfigAsset)
public:
    BaseAIConfig AIConfig;
    void Reflect(Reflector& r) override { r.Field("AIConfig", AIConfig); }
};

} // namespace tg
