#include "control/MobileUI.h"

#include "engine/core/Registry.h"
#include "engine/platform/Application.h"

namespace tg {

TG_REGISTER_COMPONENT(MobileUI);

// The controls exist in every driving scene; only a phone shows them. Hidden buttons never report
// being held, so the desktop user input reads them and finds nothing.
void MobileUI::Start() { gameObject().SetActive(Application::isMobilePlatform()); }

void MobileUI::Reflect(Reflector& r) {
    Singleton<MobileUI>::Reflect(r);
    r.Field("LeftButton", LeftButton);
    r.Field("RightButton", RightButton);
    r.Field("AccelerometrButton", AccelerometrButton);
    r.Field("BrakeButton", BrakeButton);
    r.Field("BoostButton", BoostButton);
    r.Field("HandBrakeButton", HandBrakeButton);
    r.Field("LeftTurnButton", LeftTurnButton);
    r.Field("RightTurnButton", RightTurnButton);
    r.Field("AlarmButton", AlarmButton);
    r.Field("LightsButton", LightsButton);
    r.Field("TrailerButton", TrailerButton);
    r.Field("ChangeViewButton", ChangeViewButton);
    r.Field("ResetCarButton", ResetCarButton);
    r.Field("RestartSceneButton", RestartSceneButton);
    r.Field("SelectNextCarButton", SelectNextCarButton);
}

} // namespace tg
