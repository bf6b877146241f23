#pragma once
// Shows what the saved-progress store has to tell the player (a damaged store moved aside,
// progress kept in memory only) once per run: the Text on this object shows the store's notice
// for `Seconds` of real time, and the notice is then cleared so no later scene repeats it.

#include "engine/core/Component.h"

namespace tg {

class StoreNotice : public Behaviour {
    TG_COMPONENT(StoreNotice)
public:
    float Seconds = 12;   // real seconds on screen

    void Start() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    float m_ShownAt = -1;
};

} // namespace tg
