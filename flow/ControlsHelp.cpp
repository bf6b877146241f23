/*
 * Turns the input bindings into plain text, first one line per axis, then one per button. The text
 * is built from the inside out: Keys and Pads turn one list of controls into comma-separated
 * names, Join glues those pieces with the separator of each level, and Describe adds the names and
 * line breaks. Start writes the result once, so bindings changed afterwards do not show in the
 * panel.
 */
#include "flow/ControlsHelp.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/input/Input.h"
#include "engine/input/InputSettings.h"
#include "engine/ui/Text.h"

namespace tg {

TG_REGISTER_COMPONENT(ControlsHelp);

namespace {

// The enum value is the index, so the labels must keep the order of GamepadButton. The check is
// against Count, not the table's length: a new button needs its label here too.
const char* PadButtonLabel(GamepadButton b) {
    static const char* const labels[] = {"A", "B", "X", "Y", "Back", "Guide", "Start", "left stick click", "right stick click",
                                         "left shoulder", "right shoulder", "d-pad up", "d-pad down", "d-pad left", "d-pad right"};
    const int i = static_cast<int>(b);
    return i >= 0 && i < static_cast<int>(GamepadButton::Count) ? labels[i] : "?";
}

const char* PadAxisLabel(GamepadAxis a) {
    static const char* const labels[] = {"left stick", "left stick", "right stick", "right stick", "left trigger", "right trigger"};
    const int i = static_cast<int>(a);
    return i >= 0 && i < static_cast<int>(GamepadAxis::Count) ? labels[i] : "?";
}

std::string Join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    // The separator goes before each part except the first, so one part stands alone and an empty
    // list gives an empty string.
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

std::string Keys(const std::vector<KeyCode>& keys) {
    std::vector<std::string> names;
    for (KeyCode k : keys) names.push_back(KeyName(k));
    return Join(names, ", ");
}

std::string Pads(const std::vector<GamepadButton>& pads) {
    std::vector<std::string> names;
    for (GamepadButton b : pads) names.push_back(PadButtonLabel(b));
    return Join(names, ", ");
}

} // namespace

std::string ControlsHelp::Describe(const InputSettings& settings) {
    std::vector<std::string> lines;
    for (const AxisBinding& a : settings.axes) {
        std::vector<std::string> keys, pad;
        // Keys named a and left against d and right read "a, left / d, right". With one side empty
        // the slash stays, which shows that the other direction has no key.
        if (!a.negative.empty() || !a.positive.empty()) keys.push_back(Keys(a.negative) + " / " + Keys(a.positive));
        if (a.hasGamepadAxis) pad.push_back(PadAxisLabel(a.gamepadAxis));
        if (a.hasGamepadNegativeAxis) pad.push_back(PadAxisLabel(a.gamepadNegativeAxis));
        if (!a.gamepadNegative.empty() || !a.gamepadPositive.empty()) pad.push_back(Pads(a.gamepadNegative) + " / " + Pads(a.gamepadPositive));
        // A right-trigger axis with the left trigger as its negative reads "right trigger / left
        // trigger". Without gamepad controls the whole pad part is left out.
        lines.push_back(a.name + ": " + Join(keys, "; ") + (pad.empty() ? "" : "   pad: " + Join(pad, " / ")));
    }
    for (const ButtonBinding& b : settings.buttons) {
        std::vector<std::string> pad;
        if (!b.gamepad.empty()) pad.push_back(Pads(b.gamepad));
        if (b.hasGamepadAxis) pad.push_back(PadAxisLabel(b.gamepadAxis));
        lines.push_back(b.name + ": " + Keys(b.keys) + (pad.empty() ? "" : "   pad: " + Join(pad, ", ")));
    }
    return Join(lines, "\n");
}

void ControlsHelp::Start() {
    if (Text* t = GetComponent<Text>()) t->SetText(Describe(Input::settings()));
}

} // namespace tg
