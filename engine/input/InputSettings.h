#pragma once
// Named axes and buttons, read from content/input.json:
//
//   {"axes": [{"name": "Horizontal", "negative": ["left", "a"], "positive": ["right", "d"],
//              "gamepadAxis": "leftx", "gravity": 3, "sensitivity": 3, "dead": 0.19,
//              "snap": true, "invert": false}, ...],
//    "buttons": [{"name": "HandBrake", "keys": ["space"], "gamepad": ["a"]}, ...]}
//
// Keys move an axis towards ±1 at `sensitivity` units per second and back to 0 at `gravity`
// (with `snap`, pressing the opposite way jumps through 0 at once); a game-controller axis gives
// its value with the dead zone removed and the rest rescaled to 0 … 1; the larger of the two in
// size wins. An axis may also list gamepad buttons that push it ("gamepadNegative",
// "gamepadPositive"). Without the file (or with a malformed one: one logged error naming the
// file and the problem) the built-in layout of DefaultLayout() is used.

#include <string>
#include <vector>

#include "engine/input/KeyCode.h"

namespace tg {

struct AxisBinding {
    std::string name;
    std::vector<KeyCode> negative, positive;
    std::vector<GamepadButton> gamepadNegative, gamepadPositive;
    bool hasGamepadAxis = false;
    GamepadAxis gamepadAxis = GamepadAxis::LeftX;
    // A second controller axis that pulls the other way (a left trigger braking against the
    // right trigger's throttle): "gamepadNegativeAxis".
    bool hasGamepadNegativeAxis = false;
    GamepadAxis gamepadNegativeAxis = GamepadAxis::TriggerLeft;
    float gravity = 3;        // units per second back to 0 when no key is held
    float sensitivity = 3;    // units per second towards the held direction
    float dead = 0.19f;       // game-controller dead zone, 0 … 1
    bool snap = true;
    bool invert = false;
};

struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;
    std::vector<GamepadButton> gamepad;
    // A trigger or stick axis counts as a held button beyond this (0 = not used).
    bool hasGamepadAxis = false;
    GamepadAxis gamepadAxis = GamepadAxis::TriggerRight;
    float axisThreshold = 0.5f;
};

struct InputSettings {
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;

    // Parses the JSON text; false and `error` (what and where) when malformed.
    static bool Parse(const std::string& jsonText, InputSettings& out, std::string* error);
    static bool LoadFile(const std::string& path, InputSettings& out, std::string* error);
    static InputSettings DefaultLayout();
};

} // namespace tg
