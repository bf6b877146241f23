// The driver tuning assets, by the type names content files use.
#include "engine/core/Registry.h"
#include "ai/DriftAIConfig.h"
#include "ai/PursuitAIConfig.h"
#include "ai/RaceAIConfig.h"
#include "ai/AITrigger.h"

namespace tg {

TG_REGISTER_ASSET(BaseAIConfigAsset);
TG_REGISTER_ASSET(RaceAIConfigAsset);
TG_REGISTER_ASSET(DriftAIConfigAsset);
TG_REGISTER_ASSET(PursuitAIConfigAsset);
TG_REGISTER_COMPONENT(AITrigger);

} // namespace tg
