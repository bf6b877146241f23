/*
 * Turns device events into the per-frame answers game code asks for by axis, button, key, mouse
 * button or touch. A frame runs in a fixed order over one shared State: BeginFrame clears the last
 * frame's edges and brings out deferred ones, Apply records each event as held flags, edges,
 * positions and controller values, and EndFrame derives smoothed axes, axis-driven button edges
 * and the touch list. Getters called before EndFrame would mix new keys with the previous frame's
 * axes and touches. Named bindings are found through index maps that must match the current
 * settings.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <unordered_map>

#include "engine/core/Assert.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

namespace tg {

namespace {
constexpr int kKeys = static_cast<int>(KeyCode::Count);
constexpr int kPads = 4;
constexpr int kPadButtons = static_cast<int>(GamepadButton::Count);
constexpr int kPadAxes = static_cast<int>(GamepadAxis::Count);

struct Pad {
    bool connected = false;
    std::array<bool, kPadButtons> held{}, down{}, up{};
    std::array<uint8_t, kPadButtons> laterDown{}, laterUp{};  // see State::laterDown
    std::array<float, kPadAxes> axis{};
};

// One contact, from its press until its Ended phase has been shown; it outlives the lift so that
// game code can see the end.
struct Finger {
    int id = 0;
    Vector2 position, lastPosition;
    bool down = true;            // still on the screen
    bool began = true;           // went down since the last frame
    bool reportedEnded = false;  // its Ended phase has been shown; it goes next frame
};

// axisValue runs parallel to settings.axes, and axisButtonHeld and axisButtonPrev to
// settings.buttons. Indices from the maps are used on them without a range check.
struct State {
    InputSettings settings = InputSettings::DefaultLayout();
    std::unordered_map<std::string, size_t> axisIndex, buttonIndex;
    std::vector<float> axisValue;        // smoothed key part
    std::array<bool, kKeys> held{}, down{}, up{};
    // Presses and releases beyond the first within one frame (a key tapped three times between
    // two frames): each shows as a press, and a release, in one of the following frames, so a
    // command bound to the key runs once per press.
    std::array<uint8_t, kKeys> laterDown{}, laterUp{};
    Vector2 mouse;
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    std::array<Pad, kPads> pads;
    std::vector<Finger> fingers;
    std::vector<Touch> touches;
    bool mouseAsTouch = false;
    // Buttons bound to a controller axis, for their down/up edges.
    std::vector<bool> axisButtonHeld, axisButtonPrev;

    State() { Index(); }
    // Must follow each change of settings: it resizes the parallel vectors and restarts the
    // smoothed axes at 0, while held keys stay held. With duplicate names the later binding takes
    // the map entry, so the earlier one can't be reached by name.
    void Index() {
        axisIndex.clear();
        buttonIndex.clear();
        for (size_t i = 0; i < settings.axes.size(); ++i) axisIndex[settings.axes[i].name] = i;
        for (size_t i = 0; i < settings.buttons.size(); ++i) buttonIndex[settings.buttons[i].name] = i;
        axisValue.assign(settings.axes.size(), 0.0f);
        axisButtonHeld.assign(settings.buttons.size(), false);
        axisButtonPrev.assign(settings.buttons.size(), false);
    }
};

const EngineState<State> s_State;
State& S() { return s_State.Get(); }

int K(KeyCode k) { return static_cast<int>(k); }

float PadValue(const Pad& p, GamepadAxis a) { return p.axis[static_cast<size_t>(a)]; }

// Game-controller value with the dead zone cut out and the rest stretched back to 0 … 1.
float DeadZone(float v, float dead) {
    float a = std::fabs(v);
    // Example with dead 0.2: an input of 0.2 gives 0, and -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5.
    // dead must stay below 1, or the divisor is no longer positive.
    if (a <= dead) return 0.0f;
    return Mathf::Sign(v) * Mathf::Clamp01((a - dead) / (1.0f - dead));
}

// The value an axis heads for: -1, 0 or 1. Several keys on one side count once, and opposite keys
// cancel to 0. Controller buttons override keys instead of adding: a negative key with a positive
// controller button gives max(-1, 1) = 1. With both directions held on one controller, the
// negative one is applied last and wins.
float KeyTarget(const State& s, const AxisBinding& b) {
    float t = 0;
    for (KeyCode k : b.positive) if (s.held[static_cast<size_t>(K(k))]) { t += 1; break; }
    for (KeyCode k : b.negative) if (s.held[static_cast<size_t>(K(k))]) { t -= 1; break; }
    for (auto& p : s.pads) {
        if (!p.connected) continue;
        for (GamepadButton g : b.gamepadPositive) if (p.held[static_cast<size_t>(g)]) { t = std::max(t, 1.0f); }
        for (GamepadButton g : b.gamepadNegative) if (p.held[static_cast<size_t>(g)]) { t = std::min(t, -1.0f); }
    }
    return t;
}

// Takes the connected controller with the strongest deflection, the lower slot on a tie. Both
// bound axes lose their dead zone before they are subtracted: with dead 0.05, a positive axis at
// 1.0 and a negative one at 0.525 give 1 - 0.5 = 0.5. The result is already inverted, so callers
// invert only the key part.
float PadAxis(const State& s, const AxisBinding& b) {
    float best = 0;
    for (auto& p : s.pads) {
        if (!p.connected) continue;
        float v = 0;
        if (b.hasGamepadAxis) v += DeadZone(PadValue(p, b.gamepadAxis), b.dead);
        if (b.hasGamepadNegativeAxis) v -= DeadZone(PadValue(p, b.gamepadNegativeAxis), b.dead);
        v = Mathf::Clamp(v, -1.0f, 1.0f);
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return b.invert ? -best : best;
}

bool ButtonHeld(const State& s, size_t i) {
    const ButtonBinding& b = s.settings.buttons[i];
    for (KeyCode k : b.keys) if (s.held[static_cast<size_t>(K(k))]) return true;
    for (auto& p : s.pads) {
        if (!p.connected) continue;
        for (GamepadButton g : b.gamepad) if (p.held[static_cast<size_t>(g)]) return true;
    }
    return s.axisButtonHeld[i];
}
} // namespace

void Input::SetSettings(InputSettings st) {
    S().settings = std::move(st);
    S().Index();
}
const InputSettings& Input::settings() { return S().settings; }

// A failed load replaces the current settings with the default layout, so nothing of an earlier
// one remains. The missing-file test depends on the wording of LoadFile's error text.
void Input::LoadSettings(const std::string& contentRoot) {
    std::string path = contentRoot + "/input.json";
    InputSettings st;
    std::string err;
    if (InputSettings::LoadFile(path, st, &err)) {
        SetSettings(std::move(st));
    } else {
        // A missing file is normal for a fresh checkout; a malformed one is the designer's to fix.
        if (err.find(": file not found") == std::string::npos) Debug::LogError("{0}; using the built-in controls", err);
        SetSettings(InputSettings::DefaultLayout());
    }
}

void Input::SetMouseAsTouch(bool on) { S().mouseAsTouch = on; }
bool Input::mouseAsTouch() { return S().mouseAsTouch; }

void Input::BeginFrame() {
    State& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    for (auto& p : s.pads) { p.down.fill(false); p.up.fill(false); }
    // Presses held back from a busy frame: one each frame.
    auto release = [&](auto& later, auto& edge) {
        for (size_t i = 0; i < later.size(); ++i)
            if (later[i] > 0) { --later[i]; edge[i] = true; }
    };
    // Must come after the clearing above and before new events. Three taps in one frame leave down
    // set and laterDown at 2, so presses show in that frame and the next two. A new press arriving
    // meanwhile finds down already set and is deferred in turn.
    release(s.laterDown, s.down);
    release(s.laterUp, s.up);
    for (auto& p : s.pads) {
        release(p.laterDown, p.down);
        release(p.laterUp, p.up);
    }
    // Fingers lifted last frame are gone now; the rest start a new frame.
    std::vector<Finger> keep;
    // A finger lifted before its Ended phase was shown is kept, with began cleared so that
    // EndFrame reports the end this time. Setting lastPosition here makes deltaPosition cover one
    // frame.
    for (auto& f : s.fingers)
        if (!f.reportedEnded) { f.began = false; f.lastPosition = f.position; keep.push_back(f); }
    s.fingers = std::move(keep);
}

void Input::Apply(const InputEvent& e) {
    State& s = S();
    using Kd = InputEvent::Kind;
    // A repeated down for a finger already on the screen just moves it. If that id was lifted but
    // is still listed, a second Finger is added, and two touches can carry the same id for a
    // while.
    auto fingerDown = [&](int id, Vector2 p) {
        for (auto& f : s.fingers)
            if (f.id == id && f.down) { f.position = p; return; }
        Finger f;
        f.id = id;
        f.position = f.lastPosition = p;
        s.fingers.push_back(f);
    };
    auto fingerMove = [&](int id, Vector2 p) {
        for (auto& f : s.fingers) if (f.id == id && f.down) f.position = p;
    };
    auto fingerUp = [&](int id, Vector2 p) {
        for (auto& f : s.fingers) if (f.id == id && f.down) { f.position = p; f.down = false; }
    };
    auto mouseKey = [](int b) { return static_cast<size_t>(K(KeyCode::Mouse0) + b); };
    switch (e.kind) {
    case Kd::KeyDown: {
        size_t k = static_cast<size_t>(K(e.key));
        if (k == 0 || k >= static_cast<size_t>(kKeys)) break;
        // Key repeat sends further downs without an up; the held test keeps those from counting as
        // new presses.
        if (!s.held[k]) {
            // Computed as int and capped at 255, so the 8-bit counter can't wrap to 0 and lose the
            // deferred presses.
            if (s.down[k]) s.laterDown[k] = static_cast<uint8_t>(std::min(s.laterDown[k] + 1, 255));
            s.down[k] = true;
        }
        s.held[k] = true;
        break;
    }
    case Kd::KeyUp: {
        size_t k = static_cast<size_t>(K(e.key));
        if (k == 0 || k >= static_cast<size_t>(kKeys)) break;
        if (s.held[k]) {
            if (s.up[k]) s.laterUp[k] = static_cast<uint8_t>(std::min(s.laterUp[k] + 1, 255));
            s.up[k] = true;
        }
        s.held[k] = false;
        break;
    }
    case Kd::MouseMove:
        s.mouse = e.position;
        if (s.mouseAsTouch && s.mouseHeld[0]) fingerMove(0, e.position);
        break;
    case Kd::MouseDown:
        if (e.mouseButton < 0 || e.mouseButton > 2) break;
        s.mouse = e.position;
        // The left button becomes finger 0 and leaves before the edge and key tables are set, so
        // Mouse0 does not read as pressed too. mouseHeld[0] is still kept, because MouseMove needs
        // it to follow a drag.
        if (s.mouseAsTouch && e.mouseButton == 0) { s.mouseHeld[0] = true; fingerDown(0, e.position); break; }
        if (!s.mouseHeld[static_cast<size_t>(e.mouseButton)]) {
            s.mouseDown[static_cast<size_t>(e.mouseButton)] = true;
            s.down[mouseKey(e.mouseButton)] = true;
        }
        s.mouseHeld[static_cast<size_t>(e.mouseButton)] = true;
        s.held[mouseKey(e.mouseButton)] = true;
        break;
    case Kd::MouseUp:
        if (e.mouseButton < 0 || e.mouseButton > 2) break;
        s.mouse = e.position;
        if (s.mouseAsTouch && e.mouseButton == 0) { s.mouseHeld[0] = false; fingerUp(0, e.position); break; }
        if (s.mouseHeld[static_cast<size_t>(e.mouseButton)]) {
            s.mouseUp[static_cast<size_t>(e.mouseButton)] = true;
            s.up[mouseKey(e.mouseButton)] = true;
        }
        s.mouseHeld[static_cast<size_t>(e.mouseButton)] = false;
        s.held[mouseKey(e.mouseButton)] = false;
        break;
    case Kd::MouseWheel: break;  // nothing in the game scrolls
    case Kd::FingerDown: fingerDown(e.fingerId, e.position); break;
    case Kd::FingerMove: fingerMove(e.fingerId, e.position); break;
    case Kd::FingerUp: fingerUp(e.fingerId, e.position); break;
    case Kd::GamepadAdded:
        if (e.gamepad >= 0 && e.gamepad < kPads) s.pads[static_cast<size_t>(e.gamepad)].connected = true;
        break;
    case Kd::GamepadRemoved:
        if (e.gamepad >= 0 && e.gamepad < kPads) s.pads[static_cast<size_t>(e.gamepad)] = Pad{};
        break;
    case Kd::GamepadButtonDown:
    case Kd::GamepadButtonUp: {
        if (e.gamepad < 0 || e.gamepad >= kPads) break;
        size_t b = static_cast<size_t>(e.button);
        if (b >= static_cast<size_t>(kPadButtons)) break;
        Pad& p = s.pads[static_cast<size_t>(e.gamepad)];
        // Marks the slot connected even when no GamepadAdded came first; axis bindings and
        // held-button checks skip slots that are not connected.
        p.connected = true;
        bool d = e.kind == Kd::GamepadButtonDown;
        if (d && !p.held[b]) {
            if (p.down[b]) p.laterDown[b] = static_cast<uint8_t>(std::min(p.laterDown[b] + 1, 255));
            p.down[b] = true;
        }
        if (!d && p.held[b]) {
            if (p.up[b]) p.laterUp[b] = static_cast<uint8_t>(std::min(p.laterUp[b] + 1, 255));
            p.up[b] = true;
        }
        p.held[b] = d;
        break;
    }
    case Kd::GamepadAxisMotion: {
        if (e.gamepad < 0 || e.gamepad >= kPads) break;
        size_t a = static_cast<size_t>(e.axis);
        // NaN and infinity are dropped and the last good value stays, since a NaN would spread
        // into the axis results.
        if (a >= static_cast<size_t>(kPadAxes) || !std::isfinite(e.value)) break;
        Pad& p = s.pads[static_cast<size_t>(e.gamepad)];
        p.connected = true;
        p.axis[a] = Mathf::Clamp(e.value, -1.0f, 1.0f);
        break;
    }
    case Kd::FocusLost:
        // Keys released while the window was away would stay held for ever: let go of all.
        for (size_t k = 1; k < static_cast<size_t>(kKeys); ++k)
            if (s.held[k]) { s.held[k] = false; s.up[k] = true; }
        for (size_t b = 0; b < 3; ++b)
            if (s.mouseHeld[b]) { s.mouseHeld[b] = false; s.mouseUp[b] = true; }
        for (auto& f : s.fingers) f.down = false;
        break;
    }
}

void Input::EndFrame(float dt) {
    State& s = S();
    // Written as a negation so that NaN fails it along with negative values; an unusable dt
    // becomes a step of zero.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    for (size_t i = 0; i < s.settings.axes.size(); ++i) {
        const AxisBinding& b = s.settings.axes[i];
        float target = KeyTarget(s, b);
        float& v = s.axisValue[i];
        if (target != 0) {
            // Snap: pressing the other way starts from 0 at once instead of sliding through it.
            if (b.snap && v != 0 && Mathf::Sign(v) != Mathf::Sign(target)) v = 0;
            v = Mathf::MoveTowards(v, target, b.sensitivity * dt);
        } else {
            v = Mathf::MoveTowards(v, 0.0f, b.gravity * dt);
        }
    }
    for (size_t i = 0; i < s.settings.buttons.size(); ++i) {
        const ButtonBinding& b = s.settings.buttons[i];
        // The old value must be saved before it is replaced: GetButtonDown and GetButtonUp compare
        // the two.
        s.axisButtonPrev[i] = s.axisButtonHeld[i];
        bool held = false;
        // The size of the value counts, so a stick pushed either way to the threshold holds the
        // button. The dead zone plays no part here.
        if (b.hasGamepadAxis)
            for (auto& p : s.pads)
                if (p.connected && std::fabs(PadValue(p, b.gamepadAxis)) >= b.axisThreshold) held = true;
        s.axisButtonHeld[i] = held;
    }
    s.touches.clear();
    for (auto& f : s.fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.deltaPosition = f.began ? Vector2{} : f.position - f.lastPosition;
        t.deltaTime = dt;
        if (f.began) {
            // A tap that went down and up within one frame shows as begun now, ended next frame.
            t.phase = TouchPhase::Began;
        } else if (!f.down) {
            t.phase = TouchPhase::Ended;
            // BeginFrame drops the finger on this flag, so Ended is shown in one frame only.
            f.reportedEnded = true;
        } else {
            t.phase = t.deltaPosition.SqrMagnitude() > 0 ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        s.touches.push_back(t);
    }
}

void Input::Reset() {
    State& s = S();
    InputSettings keep = s.settings;
    bool mt = s.mouseAsTouch;
    s = State{};
    s.settings = std::move(keep);
    s.mouseAsTouch = mt;
    // State{} indexed the default layout, so the maps and vectors must be rebuilt for the restored
    // settings.
    s.Index();
}

// The smoothed key value is stored uninverted and is flipped here, while PadAxis has flipped its
// own part. The larger size wins and keys win a tie: keys at 0.4 against a stick at -0.7 give
// -0.7.
float Input::GetAxis(const std::string& name) {
    State& s = S();
    auto it = s.axisIndex.find(name);
    if (it == s.axisIndex.end()) return 0.0f;
    float k = s.axisValue[it->second], p = PadAxis(s, s.settings.axes[it->second]);
    if (s.settings.axes[it->second].invert) k = -k;
    return std::fabs(p) > std::fabs(k) ? p : k;
}

float Input::GetAxisRaw(const std::string& name) {
    State& s = S();
    auto it = s.axisIndex.find(name);
    if (it == s.axisIndex.end()) return 0.0f;
    const AxisBinding& b = s.settings.axes[it->second];
    float k = KeyTarget(s, b), p = PadAxis(s, b);
    if (b.invert) k = -k;
    return std::fabs(p) > std::fabs(k) ? p : k;
}

bool Input::GetButton(const std::string& name) {
    State& s = S();
    auto it = s.buttonIndex.find(name);
    return it != s.buttonIndex.end() && ButtonHeld(s, it->second);
}

// Edges belong to single keys, so pressing a second bound key while the first is held reports down
// again. Slots need no connected test, since an unconnected Pad has no edges set.
bool Input::GetButtonDown(const std::string& name) {
    State& s = S();
    auto it = s.buttonIndex.find(name);
    if (it == s.buttonIndex.end()) return false;
    const ButtonBinding& b = s.settings.buttons[it->second];
    for (KeyCode k : b.keys) if (s.down[static_cast<size_t>(K(k))]) return true;
    for (auto& p : s.pads)
        for (GamepadButton g : b.gamepad) if (p.down[static_cast<size_t>(g)]) return true;
    return s.axisButtonHeld[it->second] && !s.axisButtonPrev[it->second];
}

bool Input::GetButtonUp(const std::string& name) {
    State& s = S();
    auto it = s.buttonIndex.find(name);
    if (it == s.buttonIndex.end()) return false;
    const ButtonBinding& b = s.settings.buttons[it->second];
    for (KeyCode k : b.keys) if (s.up[static_cast<size_t>(K(k))]) return true;
    for (auto& p : s.pads)
        for (GamepadButton g : b.gamepad) if (p.up[static_cast<size_t>(g)]) return true;
    return !s.axisButtonHeld[it->second] && s.axisButtonPrev[it->second];
}

// The cast turns a negative code into a huge index, so one comparison guards both ends of the
// table.
bool Input::GetKey(KeyCode k) { size_t i = static_cast<size_t>(K(k)); return i < static_cast<size_t>(kKeys) && S().held[i]; }
bool Input::GetKeyDown(KeyCode k) { size_t i = static_cast<size_t>(K(k)); return i < static_cast<size_t>(kKeys) && S().down[i]; }
bool Input::GetKeyUp(KeyCode k) { size_t i = static_cast<size_t>(K(k)); return i < static_cast<size_t>(kKeys) && S().up[i]; }

// mouseHeld[0] is set in touch mode too, to follow drags, so it has to be hidden here.
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && !(S().mouseAsTouch && b == 0) && S().mouseHeld[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[static_cast<size_t>(b)]; }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
    auto& t = S().touches;
    TG_ASSERT(i >= 0 && i < static_cast<int>(t.size()), "touch index out of range: read touches 0 to touchCount() - 1");
    // Where the assert does not stop the program, an index out of range returns a default Touch
    // instead of reading outside the vector.
    return (i >= 0 && i < static_cast<int>(t.size())) ? t[static_cast<size_t>(i)] : Touch{};
}
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetGamepadButton(GamepadButton b, int g) {
    if (g < 0 || g >= kPads || static_cast<int>(b) >= kPadButtons) return false;
    return S().pads[static_cast<size_t>(g)].held[static_cast<size_t>(b)];
}
float Input::GetGamepadAxis(GamepadAxis a, int g) {
    if (g < 0 || g >= kPads || static_cast<int>(a) >= kPadAxes) return 0.0f;
    return S().pads[static_cast<size_t>(g)].axis[static_cast<size_t>(a)];
}
// Counts connected slots, which need not be the first ones: with slot 0 removed and slot 1 in use
// the result is 1, though that controller is at index 1.
int Input::gamepadCount() {
    int n = 0;
    for (auto& p : S().pads) n += p.connected;
    return n;
}

} // namespace tg
