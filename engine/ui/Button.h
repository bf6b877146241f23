#pragma once
// Buttons. A pointer (mouse button or finger) that goes down on the button presses it; lifting it
// while still inside clicks it. The button tints the Image on its object by state. A button whose
// object is inactive, or that is disabled or not interactable, is never pressed or inside and
// never clicks.
//
// Content binds clicks to named operations:
//   {"type": "Button", "onClick": [{"target": "GameManager", "operation": "Restart"}]}
// which calls the first behaviour on the target object that lists that operation (or the named
// component with "component": "Pause_Panel").

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/math/Geometry.h"

namespace tg {

struct ButtonCall {
    Ref<GameObject> target;
    std::string component;   // optional type name
    std::string operation;
    void Reflect(Reflector& r);
};

class Button : public Behaviour {
    TG_COMPONENT(Button)
public:
    bool interactable = true;
    Color normalColor = Color::White();
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    std::vector<ButtonCall> onClickCalls;   // content: "onClick"

    // Click listeners, keyed by subscriber identity: onClick.Subscribe(this, [this]{ ... }),
    // onClick.Unsubscribe(this).
    Action<> onClick;
    void AddListener(const void* key, std::function<void()> fn) { onClick.Subscribe(key, std::move(fn)); }
    bool RemoveListener(const void* key) { return onClick.Unsubscribe(key); }

    // A pointer went down on it and has not been released (false whenever it cannot act).
    bool pressed() const;
    // A pointer is over it (false whenever it cannot act).
    bool isPointerInside() const;
    // Active, enabled and interactable.
    bool IsInteractable() const;

    // Clicks as if tapped (listeners, then content calls).
    void Click();

    // Pointer notices from the UI system; derived buttons extend them and call the base first.
    virtual void OnPointerEnter(int pointerId);
    virtual void OnPointerExit(int pointerId);
    virtual void OnPointerDown(int pointerId);
    virtual void OnPointerUp(int pointerId);

    void OnDisable() override;
    void LateUpdate() override;   // state tint
    void Reflect(Reflector& r) override;

protected:
    std::vector<int> m_Inside;    // pointer ids over the button
    std::vector<int> m_Down;      // pointer ids that went down on it and are still down
};

} // namespace tg
