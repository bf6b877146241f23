#pragma once
// A level in which the player tows: at the start, hitches the trailer standing at the hitch of the
// player's car (the saved car index picks the car, so no hitch can be made in the scene). Tries
// for the first `TrySeconds` of the level, once; a car without a hitch (a bike) drives alone.

#include "engine/core/Component.h"

namespace tg {

class TowAtStart : public Behaviour {
    TG_COMPONENT(TowAtStart)
public:
    float TrySeconds = 2;   // s of game time from the level's start

    bool Hitched() const { return m_Hitched; }

    void FixedUpdate() override;
    void Reflect(Reflector& r) override;

private:
    float m_Elapsed = 0;
    bool m_Hitched = false;
    bool m_Done = false;
};

} // namespace tg
