/*
 * Turns the JSON text of a settings file into axis and button bindings, and builds the fixed
 * layout used in its place. LoadFile reads the text and passes it to Parse, which checks the
 * entries with small helpers that share one contract: an absent key succeeds and leaves the
 * default, a bad value writes a message and returns false. The first failure ends the whole parse,
 * and the result reaches the caller only when the entire text was accepted. Error texts name the
 * entry and its key, and LoadFile puts the path in front.
 */
#include "engine/core/Files.h"
#include "engine/input/InputSettings.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tg {

namespace {
using json = nlohmann::json;

// Adds to out as it goes, so a list that fails halfway leaves it part filled; Parse then throws
// the whole binding away. A name that maps to KeyCode::None is refused, and values that aren't
// strings take the same route.
bool Keys(const json& j, const char* key, std::vector<KeyCode>& out, const std::string& where, std::string* err) {
    if (!j.contains(key)) return true;
    if (!j[key].is_array()) { if (err) *err = where + ": \"" + key + "\" must be a list of key names"; return false; }
    for (auto& k : j[key]) {
        KeyCode c = k.is_string() ? KeyFromName(k.get<std::string>()) : KeyCode::None;
        if (c == KeyCode::None) { if (err) *err = where + ": \"" + key + "\" holds an unknown key " + k.dump(); return false; }
        out.push_back(c);
    }
    return true;
}

bool Pads(const json& j, const char* key, std::vector<GamepadButton>& out, const std::string& where, std::string* err) {
    if (!j.contains(key)) return true;
    if (!j[key].is_array()) { if (err) *err = where + ": \"" + key + "\" must be a list of controller button names"; return false; }
    for (auto& k : j[key]) {
        GamepadButton b;
        if (!k.is_string() || !GamepadButtonFromName(k.get<std::string>(), b)) {
            if (err) *err = where + ": \"" + key + "\" holds an unknown controller button " + k.dump() + " (a, b, x, y, back, start, leftshoulder, rightshoulder, dpup, …)";
            return false;
        }
        out.push_back(b);
    }
    return true;
}

// has turns true only for a valid name; without it the axis in the binding is a mere default that
// must not be read.
bool Axis(const json& j, const char* key, bool& has, GamepadAxis& out, const std::string& where, std::string* err) {
    if (!j.contains(key)) return true;
    if (!j[key].is_string() || !GamepadAxisFromName(j[key].get<std::string>(), out)) {
        if (err) *err = where + ": \"" + key + "\" must be one of leftx, lefty, rightx, righty, lefttrigger, righttrigger";
        return false;
    }
    has = true;
    return true;
}

bool Num(const json& j, const char* key, float& out, float lo, float hi, const std::string& where, std::string* err) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number() || !std::isfinite(j[key].get<double>()) || j[key].get<double>() < lo || j[key].get<double>() > hi) {
        std::ostringstream s;
        s << where << ": \"" << key << "\" must be a number from " << lo << " to " << hi;
        if (err) *err = s.str();
        return false;
    }
    out = j[key].get<float>();
    return true;
}
} // namespace

bool InputSettings::Parse(const std::string& text, InputSettings& out, std::string* err) {
    json j;
    try {
        // Only malformed text is caught as an exception; the code below tests types before it
        // converts them, so a wrong type returns false instead of throwing.
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        if (err) *err = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (!j.is_object()) { if (err) *err = "expected an object with \"axes\" and \"buttons\""; return false; }
    InputSettings s;
    // A missing list is accepted and stays empty: {} parses to no axes and no buttons, not to the
    // default layout.
    if (j.contains("axes")) {
        if (!j["axes"].is_array()) { if (err) *err = "\"axes\" must be a list"; return false; }
        for (size_t i = 0; i < j["axes"].size(); ++i) {
            const json& a = j["axes"][i];
            // Messages name the place by index until the name is known, then by both, as in
            // axes[1] "Vertical".
            std::string where = "axes[" + std::to_string(i) + "]";
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) { if (err) *err = where + ": needs a \"name\""; return false; }
            AxisBinding b;
            b.name = a["name"];
            where += " \"" + b.name + "\"";
            // Stops at the first failing field, so err keeps that field's message. The 0.99 limit
            // on dead keeps 1 - dead above 0 where controller values are rescaled.
            if (!Keys(a, "negative", b.negative, where, err) || !Keys(a, "positive", b.positive, where, err) ||
                !Pads(a, "gamepadNegative", b.gamepadNegative, where, err) || !Pads(a, "gamepadPositive", b.gamepadPositive, where, err) ||
                !Axis(a, "gamepadAxis", b.hasGamepadAxis, b.gamepadAxis, where, err) ||
                !Axis(a, "gamepadNegativeAxis", b.hasGamepadNegativeAxis, b.gamepadNegativeAxis, where, err) ||
                !Num(a, "gravity", b.gravity, 0, 1000, where, err) || !Num(a, "sensitivity", b.sensitivity, 0, 1000, where, err) ||
                !Num(a, "dead", b.dead, 0, 0.99f, where, err))
                return false;
            if (a.contains("snap")) b.snap = a["snap"].is_boolean() && a["snap"].get<bool>();
            if (a.contains("invert")) b.invert = a["invert"].is_boolean() && a["invert"].get<bool>();
            s.axes.push_back(std::move(b));
        }
    }
    if (j.contains("buttons")) {
        if (!j["buttons"].is_array()) { if (err) *err = "\"buttons\" must be a list"; return false; }
        for (size_t i = 0; i < j["buttons"].size(); ++i) {
            const json& a = j["buttons"][i];
            std::string where = "buttons[" + std::to_string(i) + "]";
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) { if (err) *err = where + ": needs a \"name\""; return false; }
            ButtonBinding b;
            b.name = a["name"];
            where += " \"" + b.name + "\"";
            // The threshold may not be 0: the held test uses >=, so an axis at rest would then
            // hold the button.
            if (!Keys(a, "keys", b.keys, where, err) || !Pads(a, "gamepad", b.gamepad, where, err) ||
                !Axis(a, "gamepadAxis", b.hasGamepadAxis, b.gamepadAxis, where, err) ||
                !Num(a, "axisThreshold", b.axisThreshold, 0.05f, 1, where, err))
                return false;
            s.buttons.push_back(std::move(b));
        }
    }
    out = std::move(s);
    return true;
}

bool InputSettings::LoadFile(const std::string& path, InputSettings& out, std::string* err) {
    std::string text, e;
    // A read error is passed on as it is; Input::LoadSettings searches it for the missing-file
    // text.
    if (!files::ReadCapped(path, files::kMaxSettingsBytes, text, e)) { if (err) *err = e; return false; }
    if (!Parse(text, out, &e)) { if (err) *err = path + ": " + e; return false; }
    return true;
}

InputSettings InputSettings::DefaultLayout() {
    using K = KeyCode;
    using G = GamepadButton;
    InputSettings s;
    // The returned pointer leads into s.axes, and the next push_back may move that storage, so
    // finish with one axis before adding the next.
    auto axis = [&](const char* n, std::vector<K> neg, std::vector<K> pos) {
        AxisBinding b;
        b.name = n;
        b.negative = std::move(neg);
        b.positive = std::move(pos);
        s.axes.push_back(b);
        return &s.axes.back();
    };
    auto* h = axis("Horizontal", {K::LeftArrow, K::A}, {K::RightArrow, K::D});
    h->hasGamepadAxis = true; h->gamepadAxis = GamepadAxis::LeftX;
    h->gamepadNegative = {G::DPadLeft}; h->gamepadPositive = {G::DPadRight};
    auto* v = axis("Vertical", {K::DownArrow, K::S}, {K::UpArrow, K::W});
    v->hasGamepadAxis = true; v->gamepadAxis = GamepadAxis::TriggerRight;
    v->hasGamepadNegativeAxis = true; v->gamepadNegativeAxis = GamepadAxis::TriggerLeft;
    // With dead 0.05 a trigger at 0.24 gives (0.24 - 0.05) / 0.95 = 0.2; the default of 0.19 would
    // leave about 0.06.
    v->dead = 0.05f;
    auto* p = axis("Pitch", {K::K, K::Keypad2}, {K::I, K::Keypad8});
    p->hasGamepadAxis = true; p->gamepadAxis = GamepadAxis::RightY; p->invert = true;
    auto button = [&](const char* n, std::vector<K> keys, std::vector<G> pads) {
        ButtonBinding b;
        b.name = n;
        b.keys = std::move(keys);
        b.gamepad = std::move(pads);
        s.buttons.push_back(b);
    };
    button("HandBrake", {K::Space}, {G::A});
    button("Boost", {K::LeftShift, K::RightShift}, {G::B});
    button("NextGear", {K::E}, {G::RightShoulder});
    button("PrevGear", {K::Q}, {G::LeftShoulder});
    button("ConnectTrailer", {K::T}, {G::DPadDown});
    button("ResetCar", {K::R}, {G::Back});
    button("ChangeView", {K::C}, {G::Y});
    button("SwitchLights", {K::L}, {G::DPadUp});
    button("LeftTurn", {K::Z, K::Comma}, {G::X});
    button("RightTurn", {K::X, K::Period}, {G::RightStick});
    button("AlarmTurn", {K::H}, {G::LeftStick});
    button("Submit", {K::Return, K::KeypadEnter}, {G::Start});
    button("Cancel", {K::Escape}, {G::Guide});
    // Escape is also bound to Cancel and the Start button to Submit, so one press can set two
    // named buttons at once.
    button("Pause", {K::Escape, K::P}, {G::Start});
    return s;
}

} // namespace tg
