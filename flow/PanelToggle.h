#pragma once
// Shows and hides one panel from buttons (the settings page of the main menu).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class PanelToggle : public Behaviour {
    TG_COMPONENT(PanelToggle)
public:
    Ref<GameObject> Panel;
    void Show();
    void Hide();
    void Reflect(Reflector& r) override;
};

} // namespace tg
