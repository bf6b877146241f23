// The platform switches the window backend applies (SDL's offscreen driver): keeping the screen
// awake, and the frame pacing.

#include <gtest/gtest.h>

#include "support/WindowRequired.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "tests/support/EngineWorld.h"

namespace tg {
namespace {

// Runs the SDL window backend on a small engine and checks what reaches the system and the player:
// the screen saver state and the notice about missing sound. The fixture picks the video driver
// and starts the engine, then each test builds its own WindowBackends from Options and skips where
// no window opens. Sleep settings are checked after PumpEvents, so a pump must follow each change.
class WindowPlatform : public testing::EngineWorld {
protected:
    void SetUp() override {
        // Has to happen before a window is built, since SDL reads the variable when video starts.
        // The final 0 keeps a driver the caller has already chosen.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        StartEngine({.scene = "platform", .quiet = true});
    }
    void TearDown() override {
        // Teardown also runs after a skip or a failure, so neither setting leaks into the next
        // test.
        Application::SetSleepTimeout(Application::kSystemSetting);
        Application::SetTargetFrameRate(-1);
        StopEngine();
    }
    WindowOptions Options() {
        WindowOptions wo;
        wo.width = 160;
        wo.height = 90;
        wo.audio = false;
        wo.vsync = false;
        return wo;
    }
};

TEST_F(WindowPlatform, TheScreenStaysAwakeOnlyWhileTheGameAsks) {
    WindowBackends win(*engine, Options());
    std::string err;
    if (!win.ok(&err)) TG_SKIP_WITHOUT_WINDOW() << "no display: " << err;
    win.PumpEvents();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the system's own setting by default";
    Application::SetSleepTimeout(Application::kNeverSleep);
    win.PumpEvents();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    Application::SetSleepTimeout(Application::kSystemSetting);
    win.PumpEvents();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(WindowPlatform, ASoundDeviceThatCannotOpenIsSaidOnScreenOnce) {
    struct Row { const char* name; bool audio; const char* device; bool notice; };
    const Row rows[] = {
        {"no such device", true, "Ten Gates test: no such device", true},
        {"sound left off on purpose", false, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WindowOptions o = Options();
        o.audio = r.audio;
        o.audioDevice = r.device;
        // Lives for one row, so its window is gone before the next row opens another.
        WindowBackends win(*engine, o);
        std::string err;
        if (!win.ok(&err)) TG_SKIP_WITHOUT_WINDOW() << "no display: " << err;
        // False in both rows: this flag cannot tell a failed device from sound left off, only the
        // notice can.
        EXPECT_FALSE(win.audioOk());
        if (r.notice) EXPECT_EQ(win.notice(), "Sound is off: no sound device could be opened");
        else EXPECT_EQ(win.notice(), "");
        win.PumpEvents();
        engine->Frame(1.0f / 60);  // the notice is drawn over the game
        EXPECT_EQ(win.notice().empty(), !r.notice) << "still showing in its first seconds";
    }
}

}  // namespace
}  // namespace tg
