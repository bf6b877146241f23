#pragma once
// A general scene menu: buttons that each load a scene by name, a main panel that Escape shows
// and hides (when `CanHideMainMenu`), a help panel that F1 shows and hides (hidden on mobile
// devices), and the two remembered gamepad slots ("GamePadP1", "GamePadP2").

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/common/Settings.h"

namespace tg {

class Button;

struct ButtonScene {
    Ref<Button> Btn;
    SceneField Scene;    // SceneName: the scene the button loads
    void Reflect(Reflector& r);
};

class Menu : public Behaviour {
    TG_COMPONENT(Menu)
public:
    std::vector<ButtonScene> ButtonScenes;
    bool CanHideMainMenu = false;   // the main panel starts hidden and Escape may toggle it
    Ref<GameObject> MainParent;     // the main menu panel
    Ref<GameObject> HelpUIParent;   // the help panel (may be absent)

    int LastSelectedGamepadP1() const;
    void SetLastSelectedGamepadP1(int slot);
    int LastSelectedGamepadP2() const;
    void SetLastSelectedGamepadP2(int slot);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
