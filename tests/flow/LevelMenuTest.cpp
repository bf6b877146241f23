// Saved progress rules, the level menu (locks, the remembered level, the start action and its
// loading bar) and the scene menu's keys.

#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/ProgressBar.h"
#include "flow/Menu.h"
#include "flow/SavedProgress.h"
#include "flow/level_selection.h"

namespace tg::testing {
namespace {

// Feeds finished levels into the saved-progress rules, then drives a level menu and a scene menu
// built from bare objects. The rules run once per Progress row, and the menu fixtures build their
// objects in Make. Make wires a menu while its object is inactive, then activates it and runs one
// frame, so the menu starts with its fields filled in. Progress passes between steps through
// Prefs, so a test that needs saved progress stores it before calling Make.
struct Progress {
    const char* name;
    std::vector<int> finished;   // build indices of the levels finished, in order
    int openLevels;              // levels 1 … openLevels open
    int startLoads;              // build index the menu's start action loads
};

class SavedProgressRules : public FlowWorld, public ::testing::WithParamInterface<Progress> {};

TEST_P(SavedProgressRules, FinishesOpenLevelsAndMoveTheStart) {
    const Progress p = GetParam();
    for (int level : p.finished) SavedProgress::RecordLevelDone(level);
    // Checks both sides of the limit: with openLevels at 4, levels 1 to 4 must be open and 5 to 10
    // closed.
    for (int level = 1; level <= 10; ++level) EXPECT_EQ(SavedProgress::IsLevelOpen(level), level <= p.openLevels) << level;
    EXPECT_EQ(SavedProgress::LevelToStart(), p.startLoads);
}

// The open count follows the number of finishes, repeats included: level 1 finished three times
// opens 1 + 3 = 4 levels, while the start only moves on to 2. Finishing level 10 once opens 2
// levels and puts the start back at 1.
INSTANTIATE_TEST_SUITE_P(Levels, SavedProgressRules,
                         ::testing::Values(Progress{"fresh_install", {}, 1, 1},
                                           Progress{"level_1_three_times", {1, 1, 1}, 4, 2},
                                           Progress{"level_10_finished", {10}, 2, 1},
                                           Progress{"levels_1_to_9", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

class LevelMenu : public FlowWorld {
protected:
    // A level menu with ten lock images and ten level buttons, started.
    level_selection* Make() {
        GameObject* go = GameObject::Create("LevelMenu");
        go->SetActive(false);
        auto* menu = go->AddComponent<level_selection>();
        for (int i = 0; i < 10; ++i) {
            // Slot i holds level i + 1, so buttons[0] and locks[0] both belong to Level_1.
            GameObject* button = GameObject::Create("Level_" + std::to_string(i + 1), &go->transform());
            buttons.push_back(button->AddComponent<Button>());
            locks.push_back(GameObject::Create("Lock", &button->transform()));
            menu->Level_buttons.push_back(Ref<Button>(buttons.back()));
            menu->Lock_imgs.push_back(Ref<GameObject>(locks.back()));
        }
        GameObject* screen = GameObject::Create("Loading");
        screen->SetActive(false);
        menu->loadingScreen = Ref<GameObject>(screen);
        // The bar sits under the hidden loading screen, so it becomes active in the hierarchy only
        // once that screen is shown.
        menu->loadingBar = Ref<ProgressBar>(GameObject::Create("Bar", &screen->transform())->AddComponent<ProgressBar>());
        go->SetActive(true);
        engine->Frame(1.0f / 60.0f);
        return menu;
    }
    int LocksShown() const {
        int n = 0;
        for (GameObject* l : locks) n += l->activeSelf();
        return n;
    }
    // Make appends to both lists, so a test that calls it again must clear them first, or
    // LocksShown would count the earlier menu's locks too.
    std::vector<Button*> buttons;
    std::vector<GameObject*> locks;
};

TEST_F(LevelMenu, FreshInstallOpensLevelOneOnly) {
    level_selection* menu = Make();
    EXPECT_FALSE(locks[0]->activeSelf());
    EXPECT_EQ(LocksShown(), 9);
    EXPECT_TRUE(buttons[0]->interactable);
    EXPECT_FALSE(buttons[1]->interactable) << "a locked level cannot be chosen";
    // The click on a locked button must leave the stored choice at 0; only the click on level 1
    // writes a number.
    buttons[1]->Click();
    EXPECT_EQ(Prefs::GetInt("Level_index_number"), 0);
    buttons[0]->Click();
    EXPECT_EQ(Prefs::GetInt("Level_index_number"), 1);
    (void)menu;
}

TEST_F(LevelMenu, NineFinishesOrMoreOpenEveryLevel) {
    // Nine is the smallest count that opens all ten levels (1 + 9); 10 and 25 check that larger
    // counts do no harm.
    for (int done : {9, 10, 25}) {
        locks.clear();
        buttons.clear();
        Prefs::SetInt("Current_Level_number", done);
        Make();
        EXPECT_EQ(LocksShown(), 0) << done;
    }
}

TEST_F(LevelMenu, StartLoadsTheRememberedLevelBehindAMovingBar) {
    level_selection* menu = Make();
    menu->Select_Level(12);   // out of range: level 1
    menu->Lvl_srt();
    EXPECT_TRUE(menu->loadingScreen->activeSelf());
    ASSERT_TRUE(menu->async);
    // The menu goes with its scene when the level comes in: hold the load and the bar apart.
    std::shared_ptr<AsyncOperation> load = menu->async;
    Ref<ProgressBar> loadingBar = menu->loadingBar;
    std::vector<float> bar;
    // The limit of 120 frames, 2 s of game time, makes a load that never ends fail the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 120 && !load->isDone; ++i) {
        engine->Frame(1.0f / 60.0f);
        // The frame just run may have finished the load and destroyed the bar, so both are checked
        // before its value is read.
        if (load->isDone || !loadingBar) break;
        const float v = loadingBar->value;
        if (bar.empty() || v != bar.back()) bar.push_back(v);
    }
    ASSERT_TRUE(load->isDone);
    EXPECT_GE(bar.size(), 5u) << "the bar moved at least five times";
    ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
}

class SceneMenu : public FlowWorld {
protected:
    Menu* Make(bool canHide, bool withHelp) {
        GameObject* go = GameObject::Create("Menu");
        go->SetActive(false);
        auto* menu = go->AddComponent<Menu>();
        // The main panel is created active, so finding it hidden after Make shows that the menu
        // hid it.
        main = GameObject::Create("Main");
        menu->MainParent = Ref<GameObject>(main);
        menu->CanHideMainMenu = canHide;
        if (withHelp) {
            help = GameObject::Create("Help");
            help->SetActive(false);
            menu->HelpUIParent = Ref<GameObject>(help);
        }
        go->SetActive(true);
        engine->Frame(1.0f / 60.0f);
        return menu;
    }
    GameObject* main = nullptr;
    GameObject* help = nullptr;
};

TEST_F(SceneMenu, EscapeTogglesTheMainPanelAndF1TheHelp) {
    Make(true, true);
    EXPECT_FALSE(main->activeSelf()) << "starts hidden when it may be hidden";
    Frame({KeyCode::Escape});
    EXPECT_TRUE(main->activeSelf());
    Frame({KeyCode::Escape});
    EXPECT_FALSE(main->activeSelf());
    Frame({KeyCode::F1});
    EXPECT_TRUE(help->activeSelf());
    Frame({KeyCode::F1});
    EXPECT_FALSE(help->activeSelf());
}

// Without a help panel, F1 has nothing to toggle and must be ignored.
TEST_F(SceneMenu, KeysThatDoNothing) {
    Make(false, false);
    Frame({KeyCode::Escape, KeyCode::F1});
    EXPECT_TRUE(main->activeSelf()) << "a panel that may not be hidden stays";
}

TEST_F(SceneMenu, HelpHiddenOnMobileAndGamepadSlotsRemembered) {
    Application::SetMobilePlatform(true);
    Menu* menu = Make(false, true);
    // Help is switched on by hand after the first menu has started, so the second menu's
    // activation must be what hides it. No frame runs in between.
    help->SetActive(true);
    GameObject* again = GameObject::Create("Menu2");
    again->SetActive(false);
    auto* second = again->AddComponent<Menu>();
    second->HelpUIParent = Ref<GameObject>(help);
    again->SetActive(true);
    EXPECT_FALSE(help->activeSelf());
    menu->SetLastSelectedGamepadP1(2);
    menu->SetLastSelectedGamepadP2(3);
    EXPECT_EQ(Prefs::GetInt("GamePadP1"), 2);
    // The second menu reads slots set through the first, so they must live in shared storage and
    // not in the component.
    EXPECT_EQ(second->LastSelectedGamepadP1(), 2);
    EXPECT_EQ(second->LastSelectedGamepadP2(), 3);
}

} // namespace
} // namespace tg::testing
