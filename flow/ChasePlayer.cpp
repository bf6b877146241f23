/*
 * Compares the pursuer's target with the current player car's body at each physics step and writes
 * it only when they differ; with no car or body the old target stays.
 */
#include "flow/ChasePlayer.h"

#include "ai/PursuitAIControl.h"
#include "engine/core/Registry.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"

namespace tg {

TG_REGISTER_COMPONENT(ChasePlayer);

void ChasePlayer::FixedUpdate() {
    PursuitAIControl* pursuer = GetComponent<PursuitAIControl>();
    GameController* gc = GameController::Instance();
    if (!pursuer || !gc) return;
    CarController* car = gc->PlayerCar1.Get();
    Rigidbody* body = car ? car->RB() : nullptr;
    if (body && pursuer->TargetRB.Get() != body) pursuer->TargetRB = Ref<Rigidbody>(body);
}

} // namespace tg
