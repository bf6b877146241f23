/*
 * Tracks which pointers are over the button and which went down on it, and turns that into state
 * queries, a tint and clicks. The pointer methods only edit the two id lists. OnPointerUp does not
 * click, so the caller decides that and calls Click itself. LateUpdate reads the lists to colour
 * the graphics.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"

namespace tg {

TG_REGISTER_COMPONENT(Button);

void ButtonCall::Reflect(Reflector& r) {
    r.Field("target", target);
    r.Field("component", component);
    r.Field("operation", operation);
}

bool Button::IsInteractable() const { return IsAlive() && interactable && isActiveAndEnabled(); }
// The lists can still hold ids while `interactable` is false, so the queries mask them instead of
// trusting the lists alone.
bool Button::pressed() const { return IsInteractable() && !m_Down.empty(); }
bool Button::isPointerInside() const { return IsInteractable() && !m_Inside.empty(); }

void Button::OnPointerEnter(int id) {
    if (std::find(m_Inside.begin(), m_Inside.end(), id) == m_Inside.end()) m_Inside.push_back(id);
}
void Button::OnPointerExit(int id) { m_Inside.erase(std::remove(m_Inside.begin(), m_Inside.end(), id), m_Inside.end()); }
void Button::OnPointerDown(int id) {
    if (std::find(m_Down.begin(), m_Down.end(), id) == m_Down.end()) m_Down.push_back(id);
}
void Button::OnPointerUp(int id) { m_Down.erase(std::remove(m_Down.begin(), m_Down.end(), id), m_Down.end()); }

void Button::Click() {
    if (!IsInteractable()) return;
    onClick.Invoke();
    for (auto& call : onClickCalls) {
        GameObject* go = call.target.Get();
        // A binding whose target is gone or whose operation is blank is skipped without a log
        // entry.
        if (!go || call.operation.empty()) continue;
        bool done = false;
        for (auto& c : go->Components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || !b->IsAlive()) continue;
            if (!call.component.empty() && call.component != b->TypeName()) continue;
            // The first behaviour that accepts the operation ends the search, so one binding runs
            // at most one operation.
            if (b->TryCallOperation(call.operation)) { done = true; break; }
        }
        if (!done)
            Debug::LogError("[{0}] Button: no component on \"{1}\" has the operation \"{2}\"", gameObject().Name(), go->Name(), call.operation);
    }
}

void Button::OnDisable() {
    // A hidden button lets go of its pointers, so it is not pressed when it comes back.
    m_Inside.clear();
    m_Down.clear();
    if (auto* g = GetComponent<Graphic>()) g->Internal_SetTint(disabledColor);
}

void Button::LateUpdate() {
    // The first match wins: disabled, pressed, highlighted, normal. A finger that slides off while
    // held still shows pressed, since m_Down is tested without m_Inside.
    Color tint = !interactable ? disabledColor : !m_Down.empty() ? pressedColor : !m_Inside.empty() ? highlightedColor : normalColor;
    for (auto* g : gameObject().GetComponents<Graphic>()) g->Internal_SetTint(tint);
}

void Button::Reflect(Reflector& r) {
    r.Field("interactable", interactable);
    r.Field("normalColor", normalColor);
    r.Field("highlightedColor", highlightedColor);
    r.Field("pressedColor", pressedColor);
    r.Field("disabledColor", disabledColor);
    // The content key fills onClickCalls, not the listener action of the same name.
    r.Field("onClick", onClickCalls);
    r.Method("Click", [this] { Click(); });
}

} // namespace tg
