/*
 * Turns input names into key, mouse, controller button and axis codes, and a key code back into
 * its name. Keys go through one lower-case table, built on first use and shared by both
 * directions, while buttons and axes are matched by position in small arrays that mirror their
 * enums. Text is lower-cased before each lookup, so case does not matter but spacing does: "Left
 * Shift" is found, "leftshift" is not.
 */
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tg {

namespace {
const std::map<std::string, KeyCode>& Names() {
    static const std::map<std::string, KeyCode> m = [] {
        std::map<std::string, KeyCode> n;
        // These loops rely on the enum keeping its letters, digits, keypad digits and function
        // keys as unbroken runs: 'c' is i = 2, and A + 2 is C. Reordering a run would bind names
        // to the wrong keys.
        for (int i = 0; i < 26; ++i) n[std::string(1, static_cast<char>('a' + i))] = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i);
        for (int i = 0; i < 10; ++i) {
            n[std::string(1, static_cast<char>('0' + i))] = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i);
            n["[" + std::to_string(i) + "]"] = static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + i);
        }
        for (int i = 0; i < 12; ++i) n["f" + std::to_string(i + 1)] = static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i);
        n["space"] = KeyCode::Space; n["return"] = KeyCode::Return; n["escape"] = KeyCode::Escape;
        n["backspace"] = KeyCode::Backspace; n["tab"] = KeyCode::Tab;
        n["left shift"] = KeyCode::LeftShift; n["right shift"] = KeyCode::RightShift;
        n["left ctrl"] = KeyCode::LeftControl; n["right ctrl"] = KeyCode::RightControl;
        n["left alt"] = KeyCode::LeftAlt; n["right alt"] = KeyCode::RightAlt;
        n["up"] = KeyCode::UpArrow; n["down"] = KeyCode::DownArrow; n["left"] = KeyCode::LeftArrow; n["right"] = KeyCode::RightArrow;
        n["-"] = KeyCode::Minus; n["="] = KeyCode::Equals; n["["] = KeyCode::LeftBracket; n["]"] = KeyCode::RightBracket;
        n[","] = KeyCode::Comma; n["."] = KeyCode::Period; n["/"] = KeyCode::Slash; n["`"] = KeyCode::Backquote;
        n["[+]"] = KeyCode::KeypadPlus; n["[-]"] = KeyCode::KeypadMinus; n["enter"] = KeyCode::KeypadEnter;
        n["home"] = KeyCode::Home; n["end"] = KeyCode::End; n["page up"] = KeyCode::PageUp; n["page down"] = KeyCode::PageDown;
        n["insert"] = KeyCode::Insert; n["delete"] = KeyCode::Delete;
        n["mouse 0"] = KeyCode::Mouse0; n["mouse 1"] = KeyCode::Mouse1; n["mouse 2"] = KeyCode::Mouse2;
        return n;
    }();
    return m;
}
std::string Lower(std::string s) {
    // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF,
    // which bytes above 127 become where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

KeyCode KeyFromName(const std::string& name) {
    auto it = Names().find(Lower(name));
    return it == Names().end() ? KeyCode::None : it->second;
}

const char* KeyName(KeyCode k) {
    // A linear scan by value. The returned pointer belongs to a string in the static map, so
    // callers must not free it. None and Count have no entry and give "none".
    for (auto& [n, c] : Names())
        if (c == k) return n.c_str();
    return "none";
}

bool GamepadButtonFromName(const std::string& name, GamepadButton& out) {
    // The order must match GamepadButton, as the index is cast straight to it: "dpup" at 11 is
    // DPadUp. The search runs up to Count, so a new enumerator needs a name here too. out is
    // written only on a match.
    static const char* const names[] = {"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                        "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"};
    std::string l = Lower(name);
    for (int i = 0; i < static_cast<int>(GamepadButton::Count); ++i)
        if (l == names[i]) { out = static_cast<GamepadButton>(i); return true; }
    return false;
}

bool GamepadAxisFromName(const std::string& name, GamepadAxis& out) {
    static const char* const names[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
    std::string l = Lower(name);
    for (int i = 0; i < static_cast<int>(GamepadAxis::Count); ++i)
        if (l == names[i]) { out = static_cast<GamepadAxis>(i); return true; }
    return false;
}

} // namespace tg
