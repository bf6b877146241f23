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
    // Each pointer counts for itself: the one that leaves clears the flag even when another
    // finger still rests on the button (it sets it again when it moves onto it anew).
    m_IsPointerInside = false;
}

void CustomButton::OnDisable() {
    Button::OnDisable();
    m_IsPointerInside = false;
}

} // namespace tg
