#pragma once
// A panel of extra on-screen buttons (lights, signals, trailer, view, reset…) that slides open and
// shut vertically. It starts closed; the open and close buttons swap places and the panel glides
// to its target, reversing from wherever it is when the other button is clicked mid-way.

#include "engine/core/Component.h"

namespace tg {

class Button;
class RectTransform;

class MobileButtonsPanel : public Behaviour {
    TG_COMPONENT(MobileButtonsPanel)
public:
    float CloseY = 0;              // canvas units, anchored y when closed
    float OpenY = 0;               // canvas units, anchored y when open
    float OpenCloseSpeed = 1000;   // canvas units per second
    Ref<Button> OpenButton;
    Ref<Button> CloseButton;

    float TargetY = 0;             // anchored y the panel moves to

    void Open();
    void Close();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    RectTransform* RectTR() const;
};

} // namespace tg
