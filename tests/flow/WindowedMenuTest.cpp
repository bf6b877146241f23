// The main menu in a real window from an empty data folder, played with real SDL key and mouse
// events through the window backend: browse to vehicle 2 (its price shows and buying fails with
// no coins), go to level selection (level 1 open, 2 to 10 locked), start level 1 through the
// loading screen, and the level's player car is vehicle 0.

#include <gtest/gtest.h>

#include "support/WindowRequired.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/MenuNavigator.h"
#include "flow/SavedProgress.h"
#include "flow/VehicleRoster.h"
#include "flow/VehicleShowroom.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"

namespace tg::testing {
namespace {

// Every test gets its own engine, physics world, window and data folder. The helpers turn a key or
// a button into SDL events that pass through the window backend, so input takes the same path as
// in play.
class WindowedMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // A real X server when there is one (CI starts Xvfb), else the offscreen driver.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        data = ::testing::TempDir() + "/tg_windowed_menu_" + std::to_string(getpid());
        std::filesystem::remove_all(data);
        Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";
        o.headless = false;
        engine = std::make_unique<Engine>(o);
        physics = CreatePhysicsWorld();
        engine->SetPhysics(physics.get());
        // Opened before the menu loads, so that the menu's first read of coins and owned vehicles
        // comes from the empty database.
        Prefs::OpenDatabase(Prefs::DefaultDatabasePath(data));
        WindowOptions w;
        w.width = W;
        w.height = H;
        w.audio = false;
        w.vsync = false;
        window = std::make_unique<WindowBackends>(*engine, w);
        std::string error;
        if (!window->ok(&error)) TG_SKIP_WITHOUT_WINDOW() << "no window: " << error;
        ASSERT_TRUE(SceneManager::LoadSceneNow("menu", &error)) << error;
        Frames(3);
    }
    void TearDown() override {
        GameController::SetPlayerControlOverride(nullptr);
        // The window was built on the engine, and the engine was given a raw pointer to the
        // physics world, so they go in this order. Left to the members' own destruction, the
        // physics world would go before the engine, because it is declared after it.
        window.reset();
        engine.reset();
        physics.reset();
        Prefs::UseMemory();
        std::filesystem::remove_all(data);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Events come first so that one pushed by a helper reaches the frame that follows it.
            // The fixed step makes n frames n/60 s of game time whatever the machine's speed.
            window->PumpEvents();
            engine->Frame(1.0f / 60.0f);
        }
    }
    static Uint32 WindowId() { return SDL_GetWindowID(SDL_GL_GetCurrentWindow()); }
    void Key(SDL_Keycode key) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            e.key.windowID = WindowId();
            // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
            // negative number on error. A failed assertion leaves only this helper, and the test
            // goes on.
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            Frames(2);
        }
    }
    // A left click in the middle of the button (window pixels: origin top left, y down).
    void Click(Button* b) {
        ASSERT_NE(b, nullptr);
        Vector2 c[4];
        b->GetComponent<RectTransform>()->GetScreenCorners(c);
        // c[0] and c[2] are opposite corners, so their mean is the centre, and y is turned over
        // because the corners count up from the bottom. Corners at y 40 and 80 give 60, which is
        // 360 - 60 = 300 in window pixels.
        const int x = static_cast<int>((c[0].x + c[2].x) / 2), y = H - static_cast<int>((c[0].y + c[2].y) / 2);
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.x = x;
        m.motion.y = y;
        m.motion.windowID = WindowId();
        SDL_PushEvent(&m);
        // The move is handled in frames of its own, so the pointer is already over the button when
        // the press comes.
        Frames(2);
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            e.button.windowID = WindowId();
            SDL_PushEvent(&e);
            Frames(2);
        }
    }
    // Paths are relative to the Canvas, which must be loaded. Inactive objects are found too,
    // which the checks on hidden panels need; a path that does not exist gives null.
    static GameObject* Obj(const std::string& path) {
        Transform* t = GameObject::Find("Canvas")->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    static Button* Btn(const std::string& path) { return Obj(path) ? Obj(path)->GetComponent<Button>() : nullptr; }

    static constexpr int W = 640, H = 360;
    std::string data;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;
    std::unique_ptr<WindowBackends> window;
};

TEST_F(WindowedMenu, BrowseBuyFailsThenStartLevelOneThroughTheLoadingScreen) {
    VehicleRoster* roster = VehicleRoster::Get();
    ASSERT_NE(roster, nullptr);
    auto* cars = GameObject::Find("CarRig")->GetComponent<Car_Select>();
    auto* nav = GameObject::Find("Canvas")->GetComponent<MenuNavigator>();
    ASSERT_NE(cars, nullptr);
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->Focused(), Btn("Mainmenu/Next_btn")) << "the main panel opens on its go-on button";
    EXPECT_EQ(Obj("Mainmenu/Balance")->GetComponent<Text>()->text, "0");

    // Keyboard: up to the next-vehicle arrow, Return twice.
    Key(SDLK_UP);
    EXPECT_EQ(nav->Focused(), Btn("Mainmenu/NextButton"));
    Key(SDLK_RETURN);
    Key(SDLK_RETURN);
    // One step for each Return, 0 to 1 to 2, which also needs the focus to stay on the arrow after
    // the first press.
    EXPECT_EQ(cars->ShownVehicle(), 2);
    ASSERT_TRUE(Obj("Mainmenu/Buy_Panel")->activeSelf());
    EXPECT_EQ(Obj("Mainmenu/Buy_Panel/Price")->GetComponent<Text>()->text, std::to_string(roster->At(2)->Price));
    EXPECT_FALSE(Obj("Mainmenu/Next_btn")->activeSelf());

    // The mouse: buy with a balance of 0 does nothing.
    Click(Btn("Mainmenu/Buy_Panel/BuyButton"));
    EXPECT_FALSE(SavedProgress::IsOwned(2));
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 0);
    EXPECT_TRUE(Obj("Mainmenu/Buy_Panel")->activeSelf());

    // Back to vehicle 0 with the mouse, and on to level selection.
    Click(Btn("Mainmenu/PrevButton"));
    Click(Btn("Mainmenu/PrevButton"));
    EXPECT_EQ(cars->ShownVehicle(), 0);
    Click(Btn("Mainmenu/Next_btn"));
    ASSERT_TRUE(Obj("Level_selection_panel")->activeSelf());
    EXPECT_FALSE(Obj("Mainmenu")->activeSelf());
    EXPECT_FALSE(Obj("Level_selection_panel/Level_1/Lock")->activeSelf());
    for (int level = 2; level <= 10; ++level)
        EXPECT_TRUE(Obj("Level_selection_panel/Level_" + std::to_string(level) + "/Lock")->activeSelf()) << level;
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle0"), 1) << "selecting vehicle 0 made it owned";

    // Escape goes back, Return on the go-on button comes again, Return on Start loads level 1.
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(Obj("Mainmenu")->activeSelf());
    Key(SDLK_RETURN);
    ASSERT_TRUE(Obj("Level_selection_panel")->activeSelf());
    EXPECT_EQ(nav->Focused(), Btn("Level_selection_panel/StartButton"));
    // Taken while the menu still exists. The reference turns null when the scene change destroys
    // the bar, and that ends the loop below.
    Ref<ProgressBar> bar(Obj("LoadingScreen/Bar")->GetComponent<ProgressBar>());
    GameController::SetPlayerControlOverride(nullptr);
    Key(SDLK_RETURN);
    std::vector<float> seen;
    // At most 600 frames, or 10 s of game time, so a load that never finishes fails the scene
    // check below and does not hang.
    for (int i = 0; i < 600 && bar; ++i) {
        // Keeps a value only while the bar is visible and only if it differs from the last one
        // kept: 0, 0, 0.2, 0.2, 0.5 gives three entries.
        if (bar->gameObject().activeInHierarchy() && (seen.empty() || bar->value != seen.back())) seen.push_back(bar->value);
        Frames(1);
    }
    EXPECT_GE(seen.size(), 5u) << "the loading bar moved at least five times";
    ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
    Frames(2);
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(gc->PlayerCar1.Get(), nullptr);
    // The level has its own car object, so the two are matched by VehicleName and not by pointer.
    EXPECT_EQ(gc->PlayerCar1->VehicleName, roster->At(0)->Template->GetComponent<CarController>()->VehicleName)
        << "the level's player car is vehicle 0";
}

} // namespace
} // namespace tg::testing
