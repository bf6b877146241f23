#pragma once
// The samples/store_writes scene's component: raises a saved integer by one every frame and,
// once each write has returned, prints the new value on stderr as one line. A crash test kills
// the runner at random moments and checks that every printed value was kept.

#include <string>

#include "engine/core/Component.h"

namespace tg {

class StoreWriter final : public Behaviour {
    TG_COMPONENT(StoreWriter)
public:
    std::string Key = "Total_Coin";

    void Update() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
