#pragma once
// A boost zone: a trigger volume that may switch on the boost of a computer driver entering it.

#include "engine/core/Component.h"

namespace tg {

class AITrigger : public Behaviour {
    TG_COMPONENT(AITrigger)
public:
    float BoostProbability = 0;  // 0 … 1, chance that an entering driver switches its boost on
    bool Boost() const { return BoostProbability > 0; }
    void Reflect(Reflector& r) override { r.Field("BoostProbability", BoostProbability); }
};

} // namespace tg
