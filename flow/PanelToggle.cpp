/*
 * Switches one referenced panel on or off through two methods registered by name, and does nothing
 * when the reference is empty.
 */
#include "flow/PanelToggle.h"

#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_COMPONENT(PanelToggle);

void PanelToggle::Show() {
    if (GameObject* p = Panel.Get()) p->SetActive(true);
}

void PanelToggle::Hide() {
    if (GameObject* p = Panel.Get()) p->SetActive(false);
}

void PanelToggle::Reflect(Reflector& r) {
    r.Field("Panel", Panel);
    r.Method("Show", [this] { Show(); });
    r.Method("Hide", [this] { Hide(); });
}

} // namespace tg
