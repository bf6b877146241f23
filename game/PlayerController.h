#pragma once
// The root of the player's rig. Binding it binds the rig's other parts (user input, camera,
// dashboard) in the order the designer listed them.

#include <vector>

#include "game/rig/InitializePlayer.h"

namespace tg {

class PlayerController : public InitializePlayer {
    TG_COMPONENT(PlayerController)
public:
    // Vocabulary only: the game controller picks the desktop or the mobile rig by platform.
    enum class DeviceType { ConcoleOrPC = 0, Mobile = 1 };

    // Designer-set: the rig's other parts, in the order they are bound.
    std::vector<Ref<InitializePlayer>> InitializeObjects;

    // Binds the rig and then every part of InitializeObjects (their results are ignored). On an
    // absent vehicle the whole rig object is destroyed and the parts are not touched.
    bool Initialize(VehicleController* vehicle) override;

    void Reflect(Reflector& r) override;
};

} // namespace tg
