/*
 * Ties a row of level buttons to saved preferences and a background scene load. Awake attaches the
 * clicks, Start hides the locks of reached levels and records the buttons' colours, and Update
 * tints the chosen button and moves the loading bar. A click only stores a number; Lvl_srt gets
 * the level back through SavedProgress and starts the load.
 */
#include "flow/level_selection.h"

#include "engine/core/Prefs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "flow/SavedProgress.h"

namespace tg {

TG_REGISTER_COMPONENT(level_selection);

void level_selection::Select_Level(int Level_index) { Prefs::SetInt(SavedKeys::LevelIndexNumber, Level_index); }

void level_selection::Lvl_srt() { LoadBehindLoadingScreen(SavedProgress::LevelToStart()); }

void level_selection::LoadBehindLoadingScreen(int buildIndex) {
    if (GameObject* screen = loadingScreen.Get()) screen->SetActive(true);
    if (ProgressBar* bar = loadingBar.Get()) bar->SetValue(0);
    async = SceneManager::LoadSceneAsync(buildIndex);
}

void level_selection::Awake() {
    for (size_t i = 0; i < Level_buttons.size(); ++i)
        if (Button* b = Level_buttons[i].Get()) {
            // Captured by value, so each button keeps its own number: element 0 stores 1, element
            // 4 stores 5.
            const int level = static_cast<int>(i) + 1;
            b->AddListener(this, [this, level] { Select_Level(level); });
        }
}

void level_selection::Start() {
    // The test uses <=, so one level past the saved number opens: a saved 2 hides locks 0, 1 and
    // 2, which frees levels 1 to 3. This loop must run before the buttons read their locks below.
    for (size_t i = 0; i < Lock_imgs.size(); ++i)
        if (static_cast<int>(i) <= Prefs::GetInt(SavedKeys::CurrentLevelNumber))
            if (GameObject* lock = Lock_imgs[i].Get()) lock->SetActive(false);
    m_ButtonColors.clear();
    for (size_t i = 0; i < Level_buttons.size(); ++i) {
        Button* b = Level_buttons[i].Get();
        Image* image = b ? b->GetComponent<Image>() : nullptr;
        // A missing button or image still adds an entry, which keeps the colours aligned by index
        // with Level_buttons.
        m_ButtonColors.push_back(image ? image->color : Color::White());
        // A level is chosen only once it is open: its button takes no clicks under the lock.
        GameObject* lock = i < Lock_imgs.size() ? Lock_imgs[i].Get() : nullptr;
        if (b) b->interactable = !(lock && lock->activeSelf());
    }
}

void level_selection::Update() {
    if (async && !async->isDone)
        if (ProgressBar* bar = loadingBar.Get()) bar->SetValue(async->progress);
    // The level the start action will load (level 1 until one is chosen).
    const int chosen = SavedProgress::LevelToStart();
    for (size_t i = 0; i < Level_buttons.size() && i < m_ButtonColors.size(); ++i)
        if (Button* b = Level_buttons[i].Get())
            if (Image* image = b->GetComponent<Image>())
                image->color = static_cast<int>(i) + 1 == chosen ? chosenColor : m_ButtonColors[i];
}

void level_selection::OnDestroy() {
    // The click handlers capture this component, so they must be gone before it is.
    for (auto& ref : Level_buttons)
        if (Button* b = ref.Get()) b->RemoveListener(this);
}

void level_selection::Reflect(Reflector& r) {
    r.Field("loadingScreen", loadingScreen);
    r.Field("loadingBar", loadingBar);
    r.Field("Lock_imgs", Lock_imgs);
    r.Field("Level_buttons", Level_buttons);
    r.Field("chosenColor", chosenColor);
    r.Method("Lvl_srt", [this] { Lvl_srt(); });
}

} // namespace tg
