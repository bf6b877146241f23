#include "flow/MenuNavigator.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace tg {

TG_REGISTER_COMPONENT(MenuNavigator);

void MenuLayer::Reflect(Reflector& r) {
    r.Field("panel", panel);
    r.Field("back", back);
    r.Field("first", first);
}

namespace {

Vector2 CenterOf(const Button& b) {
    if (auto* rect = b.GetComponent<RectTransform>()) return rect->canvasRect().center();
    return {0, 0};
}

bool Focusable(const Button* b) { return b && b->IsInteractable() && b->gameObject().activeInHierarchy(); }

} // namespace

int MenuNavigator::ActiveLayer() const {
    for (size_t i = 0; i < Layers.size(); ++i)
        if (GameObject* p = Layers[i].panel.Get(); p && p->activeInHierarchy()) return static_cast<int>(i);
    return -1;
}

std::vector<Button*> MenuNavigator::Candidates() const {
    std::vector<Button*> out;
    const int layer = ActiveLayer();
    if (layer < 0) return out;
    GameObject* panel = Layers[static_cast<size_t>(layer)].panel.Get();
    // A panel that is itself a button (rare) counts too; a nested layer's buttons belong to it
    // while it shows, and are not reached from the layer below (it is checked first).
    for (Button* b : panel->GetComponentsInChildren<Button>())
        if (Focusable(b)) out.push_back(b);
    return out;
}

Button* MenuNavigator::EntryButton(int layer) const {
    Button* first = Layers[static_cast<size_t>(layer)].first.Get();
    if (Focusable(first)) return first;
    first = nullptr;
    for (Button* b : Candidates()) {
        const Vector2 c = CenterOf(*b);
        if (!first) {
            first = b;
            continue;
        }
        const Vector2 f = CenterOf(*first);
        if (c.y > f.y + 1 || (std::fabs(c.y - f.y) <= 1 && c.x < f.x)) first = b;
    }
    return first;
}

void MenuNavigator::SetOutline(Button* b, bool on) {
    if (!b) return;
    Image* image = b->GetComponent<Image>();
    if (!image) return;
    if (on) {
        m_SavedOutline = image->outlineColor;
        m_SavedWidth = image->outlineWidth;
        image->outlineColor = focusColor;
        image->outlineWidth = focusWidth;
    } else {
        image->outlineColor = m_SavedOutline;
        image->outlineWidth = m_SavedWidth;
    }
}

void MenuNavigator::Focus(Button* b) {
    if (b == m_Focused.Get()) return;
    SetOutline(m_Focused.Get(), false);
    m_Focused = Ref<Button>(b);
    SetOutline(b, true);
}

void MenuNavigator::Move(int dx, int dy) {
    Button* from = m_Focused.Get();
    std::vector<Button*> all = Candidates();
    if (all.empty()) return;
    if (!from) {
        Focus(all.front());
        return;
    }
    const Vector2 c = CenterOf(*from);
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : all) {
        if (b == from) continue;
        const Vector2 d = CenterOf(*b) - c;   // canvas units, y up
        const float along = d.x * static_cast<float>(dx) + d.y * static_cast<float>(dy);
        const float across = dx != 0 ? std::fabs(d.y) : std::fabs(d.x);
        // Only buttons within about 56 degrees of the direction count as lying that way.
        if (along <= 1.0f || across > 1.5f * along) continue;
        // Nearest along the direction, strongly preferring buttons in line with this one.
        const float score = along + 2.5f * across;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    if (best) Focus(best);
}

void MenuNavigator::ReadDirection(int& dx, int& dy) {
    dx = dy = 0;
    // Keys and the d-pad step once per press; a held direction (any device) repeats.
    if (Input::GetKey(KeyCode::LeftArrow)) dx = -1;
    if (Input::GetKey(KeyCode::RightArrow)) dx = 1;
    if (Input::GetKey(KeyCode::UpArrow)) dy = 1;
    if (Input::GetKey(KeyCode::DownArrow)) dy = -1;
    for (int pad = 0; pad < Input::gamepadCount(); ++pad) {
        if (Input::GetGamepadButton(GamepadButton::DPadLeft, pad)) dx = -1;
        if (Input::GetGamepadButton(GamepadButton::DPadRight, pad)) dx = 1;
        if (Input::GetGamepadButton(GamepadButton::DPadUp, pad)) dy = 1;
        if (Input::GetGamepadButton(GamepadButton::DPadDown, pad)) dy = -1;
        const float sx = Input::GetGamepadAxis(GamepadAxis::LeftX, pad);
        const float sy = Input::GetGamepadAxis(GamepadAxis::LeftY, pad);
        if (std::fabs(sx) > stickThreshold && std::fabs(sx) >= std::fabs(sy)) dx = sx > 0 ? 1 : -1;
        // A controller's stick reads positive downwards.
        if (std::fabs(sy) > stickThreshold && std::fabs(sy) > std::fabs(sx)) dy = sy > 0 ? -1 : 1;
    }
    if (dx != 0 && dy != 0) dy = 0;
}

void MenuNavigator::Update() {
    // Gamepad edges (any controller).
    for (int i = 0; i < static_cast<int>(GamepadButton::Count); ++i) {
        bool held = false;
        for (int pad = 0; pad < Input::gamepadCount(); ++pad) held = held || Input::GetGamepadButton(static_cast<GamepadButton>(i), pad);
        m_PadDown[i] = held && !m_PadHeld[i];
        m_PadHeld[i] = held;
    }

    const int layer = ActiveLayer();
    if (layer != m_Layer) {
        m_Layer = layer;
        Focus(nullptr);
    }
    if (layer < 0) return;
    // A new screen, or one whose buttons show only now (the game over comes up with its picture
    // first) or whose focused button went: its first button, else its top-left one.
    if (!Focusable(m_Focused.Get())) {
        Focus(nullptr);
        Focus(EntryButton(layer));
    }

    // The pointer over a button takes the focus there (mouse moved, or a finger down).
    const Vector3 mouse = Input::mousePosition();
    const bool mouseMoved = mouse.x != m_LastMouse.x || mouse.y != m_LastMouse.y;
    m_LastMouse = mouse;
    if (mouseMoved || Input::touchCount() > 0)
        for (Button* b : Candidates())
            if (b->isPointerInside()) {
                Focus(b);
                break;
            }

    int dx = 0, dy = 0;
    ReadDirection(dx, dy);
    // A key or d-pad press this frame always steps, even when the same direction was held in the
    // last frame this component saw (a release and a new press between two of its frames).
    const auto pressed = [this](KeyCode k, GamepadButton b) { return Input::GetKeyDown(k) || m_PadDown[static_cast<int>(b)]; };
    const bool fresh = pressed(KeyCode::LeftArrow, GamepadButton::DPadLeft) || pressed(KeyCode::RightArrow, GamepadButton::DPadRight) ||
                       pressed(KeyCode::UpArrow, GamepadButton::DPadUp) || pressed(KeyCode::DownArrow, GamepadButton::DPadDown);
    if (fresh || dx != m_HeldX || dy != m_HeldY) {
        m_HeldX = dx;
        m_HeldY = dy;
        m_HeldFor = 0;
        m_NextRepeat = repeatDelay;
        if (dx != 0 || dy != 0) Move(dx, dy);
    } else if (dx != 0 || dy != 0) {
        m_HeldFor += Time::unscaledDeltaTime();
        if (m_HeldFor >= m_NextRepeat) {
            m_NextRepeat += repeatInterval;
            Move(dx, dy);
        }
    }

    const auto pad = [this](GamepadButton b) { return m_PadDown[static_cast<int>(b)]; };
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) || pad(GamepadButton::A)) {
        if (Button* b = m_Focused.Get()) b->Click();
    } else if (Input::GetKeyDown(KeyCode::Escape) || pad(GamepadButton::B)) {
        if (Button* back = Layers[static_cast<size_t>(layer)].back.Get(); Focusable(back)) back->Click();
    }
}

void MenuNavigator::OnDisable() { Focus(nullptr); }

void MenuNavigator::Reflect(Reflector& r) {
    r.Field("Layers", Layers);
    r.Field("focusColor", focusColor);
    r.Field("focusWidth", focusWidth);
    r.Field("stickThreshold", stickThreshold);
    r.Field("repeatDelay", repeatDelay);
    r.Field("repeatInterval", repeatInterval);
}

} // namespace tg
