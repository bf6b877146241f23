#pragma once
// Input as game code reads it: named axes and buttons, keys, the mouse and touches. Screen
// coordinates are pixels from the bottom left of the window (y up). Values change only when the
// frame starts (the input backend's Poll), so they stay the same throughout one frame.

#include <string>
#include <vector>

#include "engine/input/InputSettings.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Vector3.h"

namespace tg {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;        // px from the bottom left
    Vector2 deltaPosition;   // px moved since the last frame
    TouchPhase phase = TouchPhase::Began;
    float deltaTime = 0;     // s since the last change
};

// One device event, as the backends (SDL, scripted tests) deliver them.
struct InputEvent {
    enum class Kind {
        KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, MouseWheel,
        FingerDown, FingerMove, FingerUp, GamepadButtonDown, GamepadButtonUp, GamepadAxisMotion,
        GamepadAdded, GamepadRemoved, FocusLost
    } kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    int mouseButton = 0;                 // 0 left, 1 right, 2 middle
    Vector2 position;                    // px from the bottom left (mouse, finger)
    int fingerId = 0;
    int gamepad = 0;                     // 0 = first connected controller
    GamepadButton button = GamepadButton::A;
    GamepadAxis axis = GamepadAxis::LeftX;
    float value = 0;                     // axis −1 … 1 (triggers 0 … 1); wheel steps
};

class Input {
public:
    static float GetAxis(const std::string& name);      // smoothed, −1 … 1; 0 for an unknown name
    static float GetAxisRaw(const std::string& name);   // −1, 0, 1 from keys, or the controller value
    static bool GetButton(const std::string& name);     // held
    static bool GetButtonDown(const std::string& name); // went down this frame
    static bool GetButtonUp(const std::string& name);

    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);

    static bool GetMouseButton(int button);             // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();                     // px (x, y, 0)

    // Touches of this frame. In mobile mode on a desktop the left mouse button is finger 0 and
    // the mouse buttons then read as up.
    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    static bool GetGamepadButton(GamepadButton b, int gamepad = 0);
    static float GetGamepadAxis(GamepadAxis a, int gamepad = 0);
    static int gamepadCount();

    // ---- engine and tests -----------------------------------------------------------------
    static void SetSettings(InputSettings s);
    static const InputSettings& settings();
    // Reads content/input.json under the content root (or keeps the default layout).
    static void LoadSettings(const std::string& contentRoot);
    // Mouse as one finger (desktop "mobile" mode).
    static void SetMouseAsTouch(bool on);
    static bool mouseAsTouch();
    // A frame of input: events since the last frame, then the axes advance by `dt` seconds.
    static void BeginFrame();
    static void Apply(const InputEvent& e);
    static void EndFrame(float dt);
    // Everything up, no touches, axes at 0.
    static void Reset();
};

} // namespace tg
