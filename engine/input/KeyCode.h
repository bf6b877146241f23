#pragma once
// Keys, mouse buttons and game-controller inputs, named as content/input.json writes them.

#include <string>

namespace tg {

enum class KeyCode {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
    LeftAlt, RightAlt, UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, LeftBracket, RightBracket, Comma, Period, Slash, Backquote,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPlus, KeypadMinus, KeypadEnter, Home, End, PageUp, PageDown, Insert, Delete,
    Mouse0, Mouse1, Mouse2,   // left, right, middle
    Count
};

enum class GamepadButton {
    A = 0, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight, Count
};

enum class GamepadAxis { LeftX = 0, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

// Names: "a" … "z", "0" … "9", "space", "return", "escape", "backspace", "tab", "left shift",
// "right shift", "left ctrl", "right ctrl", "left alt", "right alt", "up", "down", "left",
// "right", "f1" … "f12", "-", "=", "[", "]", ",", ".", "/", "`", "[0]" … "[9]", "[+]", "[-]",
// "enter", "home", "end", "page up", "page down", "insert", "delete", "mouse 0" … "mouse 2".
KeyCode KeyFromName(const std::string& name);          // None when unknown
const char* KeyName(KeyCode k);
// "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder",
// "rightshoulder", "dpup", "dpdown", "dpleft", "dpright".
bool GamepadButtonFromName(const std::string& name, GamepadButton& out);
// "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger".
bool GamepadAxisFromName(const std::string& name, GamepadAxis& out);

} // namespace tg
