// Game controllers through the real window backend (SDL's offscreen driver): a virtual controller
// reaches the named axes and buttons, also while the window has no keyboard focus.

#include <gtest/gtest.h>

#include "support/WindowRequired.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"

namespace tg {
namespace {

TEST(WindowInput, AVirtualControllerDrivesAxesAndButtonsWithoutFocus) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Debug::SetEcho(false);
    Engine engine(Engine::Options{});
    SceneManager::CreateEmptyScene("pad");
    WindowOptions wo;
    wo.width = 160;
    wo.height = 90;
    wo.audio = false;
    wo.vsync = false;
    WindowBackends win(engine, wo);
    std::string err;
    if (!win.ok(&err)) TG_SKIP_WITHOUT_WINDOW() << "no display: " << err;
    Input::SetSettings(InputSettings::DefaultLayout());

    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr) << SDL_GetError();
    // Nothing gives the offscreen window the keyboard focus, which is the case SDL would drop
    // controller events in unless told otherwise.
    ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);

    auto frame = [&] {
        win.PumpEvents();
        engine.Frame(1.0f / 60);
    };
    frame();
    EXPECT_EQ(Input::gamepadCount(), 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    frame();
    EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1.0f) << "full left stick, past the dead zone";
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f) << "right trigger is the throttle";
    EXPECT_TRUE(Input::GetButtonDown("HandBrake"));
    frame();
    EXPECT_TRUE(Input::GetButton("HandBrake"));
    EXPECT_FALSE(Input::GetButtonDown("HandBrake")) << "down lasts one frame";
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    frame();
    EXPECT_TRUE(Input::GetButtonUp("HandBrake"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    frame();
    EXPECT_EQ(Input::gamepadCount(), 0) << "unplugged";
    EXPECT_FALSE(Input::GetButton("HandBrake"));
    Debug::SetEcho(true);
}

} // namespace
} // namespace tg
