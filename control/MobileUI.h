#pragma once
// The scene's single holder of the on-screen driving controls. The user input polls the hold
// buttons every frame and wires the command buttons, the camera rig wires the view button and the
// game controller wires the next-car and restart buttons. On a desktop the object stays in the
// scene but inactive, so its buttons never report being held.

#include "control/CustomButton.h"
#include "game/common/Singleton.h"

namespace tg {

class MobileUI : public Singleton<MobileUI> {
    TG_COMPONENT(MobileUI)
public:
    // Held buttons.
    Ref<CustomButton> LeftButton;
    Ref<CustomButton> RightButton;
    Ref<CustomButton> AccelerometrButton;
    Ref<CustomButton> BrakeButton;
    Ref<CustomButton> BoostButton;       // boost while a pointer is over it
    Ref<CustomButton> HandBrakeButton;
    // Click buttons.
    Ref<Button> LeftTurnButton;
    Ref<Button> RightTurnButton;
    Ref<Button> AlarmButton;
    Ref<Button> LightsButton;
    Ref<Button> TrailerButton;
    Ref<Button> ChangeViewButton;
    Ref<Button> ResetCarButton;
    Ref<Button> RestartSceneButton;
    Ref<Button> SelectNextCarButton;

    void Start() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
