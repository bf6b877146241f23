#pragma once
// Keyboard and gamepad for the menu screens: the arrows, the d-pad or the left stick move the
// focus to the nearest button in that direction, Return (or keypad Enter) and gamepad A click it,
// Escape and gamepad B click the screen's back button. The focused button is outlined; the mouse
// or a finger over a button moves the focus there too.
//
// Screens are `Layers`, topmost first: the first one whose panel is active holds the focus (the
// loading screen above level selection above the main panel). A layer without buttons takes the
// keys and does nothing (the loading screen).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector3.h"

namespace tg {

class Button;

struct MenuLayer {
    Ref<GameObject> panel;
    Ref<Button> back;        // clicked by Escape / gamepad B; may be absent
    Ref<Button> first;       // focused when the layer's buttons show; else the top-left button
    void Reflect(Reflector& r);
};

class MenuNavigator : public Behaviour {
    TG_COMPONENT(MenuNavigator)
public:
    std::vector<MenuLayer> Layers;
    Color focusColor{1.0f, 0.85f, 0.2f, 1};
    float focusWidth = 6;    // canvas units of outline
    float stickThreshold = 0.5f;
    float repeatDelay = 0.4f, repeatInterval = 0.15f;   // s, a held direction repeats

    Button* Focused() const { return m_Focused.Get(); }
    // The focusable buttons of the active layer (active and interactable).
    std::vector<Button*> Candidates() const;
    // Moves the focus one step; dx, dy each −1, 0 or 1.
    void Move(int dx, int dy);
    void Focus(Button* b);

    void Update() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

private:
    int ActiveLayer() const;
    // Where the focus enters layer `layer`: its `first` button when that shows, else its top-left.
    Button* EntryButton(int layer) const;
    void SetOutline(Button* b, bool on);
    void ReadDirection(int& dx, int& dy);

    Ref<Button> m_Focused;
    Color m_SavedOutline;
    float m_SavedWidth = 0;
    int m_Layer = -2;
    bool m_PadHeld[static_cast<int>(GamepadButton::Count)] = {};
    bool m_PadDown[static_cast<int>(GamepadButton::Count)] = {};
    int m_HeldX = 0, m_HeldY = 0;   // the direction held last frame
    float m_HeldFor = 0, m_NextRepeat = 0;
    Vector3 m_LastMouse;
};

} // namespace tg
