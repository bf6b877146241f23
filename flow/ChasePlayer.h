#pragma once
// On a pursuer, beside its PursuitAIControl: keeps the chase aimed at the player's car. A level's
// player car is known only once the game controller has picked it by the saved car index, and it
// changes when the player switches car or the car is rebuilt, so no body can be set in the scene.

#include "engine/core/Component.h"

namespace tg {

class ChasePlayer : public Behaviour {
    TG_COMPONENT(ChasePlayer)
public:
    void FixedUpdate() override;
};

} // namespace tg
