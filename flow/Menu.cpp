/*
 * Wires each configured button to a scene load when the component wakes, then polls the keyboard
 * every frame to switch the help and main panels. Awake adds the click listeners with this
 * component as their owner and OnDestroy removes them by the same owner, both walking
 * ButtonScenes, so the list must still name the same buttons at the end. The gamepad slots live
 * only in Prefs, with no copy kept here.
 */
#include "flow/Menu.h"

#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "flow/SavedProgress.h"

namespace tg {

TG_REGISTER_COMPONENT(Menu);

void ButtonScene::Reflect(Reflector& r) {
    r.Field("Btn", Btn);
    r.Field("Scene", Scene);
}

int Menu::LastSelectedGamepadP1() const { return Prefs::GetInt(SavedKeys::GamePadP1); }
void Menu::SetLastSelectedGamepadP1(int slot) { Prefs::SetInt(SavedKeys::GamePadP1, slot); }
int Menu::LastSelectedGamepadP2() const { return Prefs::GetInt(SavedKeys::GamePadP2); }
void Menu::SetLastSelectedGamepadP2(int slot) { Prefs::SetInt(SavedKeys::GamePadP2, slot); }

void Menu::Awake() {
    if (CanHideMainMenu)
        if (GameObject* main = MainParent.Get()) main->SetActive(false);
    for (const ButtonScene& bs : ButtonScenes)
        if (Button* b = bs.Btn.Get()) {
            // The name is copied into the handler, so a later change to ButtonScenes does not
            // alter where an already wired button leads.
            const std::string scene = bs.Scene.SceneName;
            b->AddListener(this, [scene] { SceneManager::LoadScene(scene); });
        }
    if (Application::isMobilePlatform())
        if (GameObject* help = HelpUIParent.Get()) help->SetActive(false);
}

void Menu::Update() {
    if (Input::GetKeyDown(KeyCode::F1))
        if (GameObject* help = HelpUIParent.Get()) help->SetActive(!help->activeSelf());
    // With two or more scenes in the build Escape flips the panel; with fewer it can only hide it.
    if (CanHideMainMenu && Input::GetKeyDown(KeyCode::Escape))
        if (GameObject* main = MainParent.Get())
            main->SetActive(SceneManager::sceneCountInBuildSettings() >= 2 ? !main->activeSelf() : false);
}

void Menu::OnDestroy() {
    for (const ButtonScene& bs : ButtonScenes)
        if (Button* b = bs.Btn.Get()) b->RemoveListener(this);
}

void Menu::Reflect(Reflector& r) {
    r.Field("ButtonScenes", ButtonScenes);
    r.Field("CanHideMainMenu", CanHideMainMenu);
    r.Field("MainParent", MainParent);
    r.Field("HelpUIParent", HelpUIParent);
}

} // namespace tg
