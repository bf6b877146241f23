#pragma once
// The level menu of the main menu scene: opens the levels the player has reached (hides their
// lock images), remembers the level the player picks ("Level_index_number"), and starts it behind
// the loading screen, whose bar follows the load.
//
// Level buttons (`Level_buttons`, element i for level i + 1) choose their level when clicked and
// cannot be clicked while their lock image shows; the button of the level the start action will
// load is tinted.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

namespace tg {

class Button;
class ProgressBar;
struct AsyncOperation;

class level_selection : public Behaviour {
    TG_COMPONENT(level_selection)
public:
    Ref<GameObject> loadingScreen;            // shown when a level starts
    Ref<ProgressBar> loadingBar;              // the load's progress
    std::shared_ptr<AsyncOperation> async;    // the running background load, if any
    std::vector<Ref<GameObject>> Lock_imgs;   // element i covers level i + 1
    std::vector<Ref<Button>> Level_buttons;   // element i chooses level i + 1
    Color chosenColor{1.0f, 0.78f, 0.25f, 1}; // tint of the button of the level that starts

    // "Level_index_number" := Level_index (any value; the start action checks the range).
    void Select_Level(int Level_index);
    // Shows the loading screen and loads the remembered level (1 … 10; anything else: level 1).
    void Lvl_srt();
    // Shows the loading screen and loads `buildIndex` in the background.
    void LoadBehindLoadingScreen(int buildIndex);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    std::vector<Color> m_ButtonColors;   // each level button's own colour
};

} // namespace tg
