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

namespace tg {
namespace {

class WindowPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Debug::SetEcho(false);
        engine = std::make_unique<Engine>(Engine::Options{});
        SceneManager::CreateEmptyScene("platform");
    }
    void TearDown() override {
        Application::SetSleepTimeout(Application::kSystemSetting);
        Application::SetTargetFrameRate(-1);
        engine.reset();
        Debug::SetEcho(true);
    }
    WindowOptions Options() {
        WindowOptions wo;
        wo.width = 160;
        wo.height = 90;
        wo.audio = false;
        wo.vsync = false;
        return wo;
    }
    std::unique_ptr<Engine> engine;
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

}  // namespace
}  // namespace tg
