#pragma once
// An on-screen button that also tells whether it is held and whether a pointer is over it: the
// hold buttons of the mobile controls (steering, pedals, hand brake) poll `Pressed`, the boost
// button polls `IsPointerInside` so sliding a finger onto it boosts without a new press.

#include "engine/ui/Button.h"

namespace tg {

class CustomButton : public Button {
    TG_COMPONENT(CustomButton)
public:
    // A pointer went down on the button and has not been released; never while it cannot act.
    bool Pressed() const { return pressed(); }
    // Set when a pointer enters the button, cleared when it leaves; never while it cannot act.
    bool IsPointerInside() const { return m_IsPointerInside && IsInteractable(); }

    void OnPointerEnter(int pointerId) override;
    void OnPointerExit(int pointerId) override;
    void OnDisable() override;

private:
    bool m_IsPointerInside = false;
};

} // namespace tg
