#include "control/CustomButton.h"

#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_COMPONENT(CustomButton);

void CustomButton::OnPointerEnter(int pointerId) {
    Button::OnPointerEnter(pointerId);
    m_IsPointerInside = true;
}

void CustomButton::OnPointerExit(int pointerId) {
    Button::OnPointerExit(pointerId);
    // Another finger may still be over the button; the flag follows the base's own count.
    m_IsPointerInside = isPointerInside();
}

void CustomButton::OnDisable() {
    Button::OnDisable();
    m_IsPointerInside = false;
}

} // namespace tg
