#include "game/PlayerController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace tg {

bool PlayerController::Initialize(VehicleController* vehicle) {
    if (!InitializePlayer::Initialize(vehicle)) {
        // A rig without a vehicle has nothing to show or steer: it goes as a whole.
        Destroy(&gameObject());
        return false;
    }
    // Iterate a copy, so a part that edits the list while binding cannot invalidate the walk;
    // a part destroyed meanwhile reads absent and is skipped.
    auto parts = InitializeObjects;
    for (auto& part : parts)
        if (InitializePlayer* p = part.Get()) p->Initialize(vehicle);
    return true;
}

void PlayerController::Reflect(Reflector& r) {
    InitializePlayer::Reflect(r);
    r.Field("InitializeObjects", InitializeObjects);
}

TG_REGISTER_COMPONENT(PlayerController);

} // namespace tg
