#include "engine/ui/UISystem.h"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIGeometry.h"

namespace tg {

namespace {
constexpr int kMousePointer = -1;

struct PointerState {
    Ref<Button> hover;
    Ref<Button> pressed;
};

struct UIState {
    std::map<int, PointerState> pointers;
    UIDrawList list;
};
const EngineState<UIState> s_State;
UIState& U() { return s_State.Get(); }

// Every element of the active canvases in drawing order (parents before children, children
// in order), with its canvas.
void Walk(Transform& t, const std::function<void(GameObject&)>& fn) {
    GameObject& go = t.gameObject();
    if (!go.activeSelf()) return;
    fn(go);
    for (int i = 0; i < t.childCount(); ++i) Walk(*t.GetChild(i), fn);
}

std::vector<Graphic*> ShownGraphics() {
    std::vector<Graphic*> out;
    for (Canvas* cv : Canvas::activeCanvases())
        Walk(cv->transform(), [&](GameObject& go) {
            for (auto& c : go.Components())
                if (auto* g = dynamic_cast<Graphic*>(c.get()))
                    if (g->isShown()) out.push_back(g);
        });
    return out;
}

bool Hit(const Graphic& g, Vector2 screen) {
    ui::Placement p = ui::Place(g.gameObject());
    Vector2 c = p.canvas ? p.canvas->ScreenToCanvas(screen) : screen;
    ui::Affine2 inv;
    if (!p.toCanvas.Invert(inv)) return false;
    return p.local.Contains(inv.Apply(c));
}

// The shown controls that take pointers at this point, topmost first. The list may have been
// gathered before an earlier pointer's calls changed the screen, so each is checked again.
std::vector<Graphic*> HitCandidates(const std::vector<Graphic*>& shown, Vector2 screen) {
    std::vector<Graphic*> hits;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->IsAlive() && (*it)->raycastTarget && (*it)->isShown() && Hit(**it, screen)) hits.push_back(*it);
    return hits;
}

// The button that takes a pointer at this point: the topmost hit control, or its nearest
// button above it.
Button* TargetAt(const std::vector<Graphic*>& shown, Vector2 screen) {
    for (Graphic* g : HitCandidates(shown, screen)) {
        for (Transform* t = &g->transform(); t; t = t->parent()) {
            if (auto* b = t->gameObject().GetComponent<Button>()) {
                if (b->IsInteractable()) return b;
                return nullptr;  // a disabled button swallows the pointer
            }
        }
        return nullptr;  // topmost control is not part of a button: it blocks what lies under it
    }
    return nullptr;
}

void Route(const std::vector<Graphic*>& shown, int id, bool present, Vector2 pos, bool wentDown, bool wentUp) {
    PointerState& ps = U().pointers[id];
    Button* now = present && !shown.empty() ? TargetAt(shown, pos) : nullptr;
    Button* was = ps.hover.Get();
    if (was != now) {
        if (was) was->OnPointerExit(id);
        if (now) now->OnPointerEnter(id);
        ps.hover = Ref<Button>(now);
    }
    if (wentDown && now) {
        now->OnPointerDown(id);
        ps.pressed = Ref<Button>(now);
    }
    if (wentUp) {
        // A lifting finger is no longer present, but it lifts at a point: the click goes to the
        // button it went down on when it is still over that button there.
        Button* under = present ? now : (shown.empty() ? nullptr : TargetAt(shown, pos));
        if (Button* p = ps.pressed.Get()) {
            p->OnPointerUp(id);
            if (p == under) p->Click();
        }
        ps.pressed.Reset();
    }
    if (!present) {
        // A lifted finger leaves the controls it was over.
        if (Button* h = ps.hover.Get()) h->OnPointerExit(id);
        ps.hover.Reset();
    }
}
} // namespace

std::vector<Graphic*> UISystem::RaycastAll(Vector2 screen) { return HitCandidates(ShownGraphics(), screen); }

bool UISystem::IsPointerOverUI(Vector2 screen) { return !RaycastAll(screen).empty(); }

void UISystem::Layout() {
    std::vector<std::pair<int, LayoutGroup*>> groups;
    for (Canvas* cv : Canvas::activeCanvases()) {
        std::function<void(Transform&, int)> walk = [&](Transform& t, int depth) {
            if (!t.gameObject().activeSelf()) return;
            if (auto* g = t.gameObject().GetComponent<LayoutGroup>())
                if (g->isActiveAndEnabled()) groups.push_back({depth, g});
            for (int i = 0; i < t.childCount(); ++i) walk(*t.GetChild(i), depth + 1);
        };
        walk(cv->transform(), 0);
    }
    // Deepest first, so a group that fits its content sees its children's final sizes; then
    // outermost first, so positions settle from the top down.
    std::stable_sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& g : groups) g.second->Apply();
    std::stable_sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& g : groups) g.second->Apply();
}

void UISystem::ProcessPointers() {
    Layout();
    // The controls on show are gathered once a frame for every pointer (none without a canvas).
    const std::vector<Graphic*> shown = ShownGraphics();
    std::vector<int> seen;
    if (!Input::mouseAsTouch()) {
        Vector3 m = Input::mousePosition();
        Route(shown, kMousePointer, true, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0));
        seen.push_back(kMousePointer);
    }
    for (const Touch& t : Input::touches()) {
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        Route(shown, t.fingerId, !ended, t.position, t.phase == TouchPhase::Began, ended);
        seen.push_back(t.fingerId);
    }
    // Pointers that vanished without an end (focus lost, device reset) let go too.
    for (auto it = U().pointers.begin(); it != U().pointers.end();) {
        if (std::find(seen.begin(), seen.end(), it->first) == seen.end()) {
            if (Button* h = it->second.hover.Get()) h->OnPointerExit(it->first);
            if (Button* p = it->second.pressed.Get()) p->OnPointerUp(it->first);
            it = U().pointers.erase(it);
        } else {
            ++it;
        }
    }
}

const UIDrawList& UISystem::BuildDrawList() {
    UIDrawList& l = U().list;
    l.Clear();
    l.screenHeight = static_cast<float>(Screen::height());
    for (Canvas* cv : Canvas::activeCanvases()) {
        l.scale = cv->scaleFactor();
        Walk(cv->transform(), [&](GameObject& go) {
            for (auto& c : go.Components())
                if (auto* g = dynamic_cast<Graphic*>(c.get()))
                    if (g->isShown()) g->Draw(l);
        });
    }
    return l;
}

void UISystem::Reset() { U().pointers.clear(); }

} // namespace tg
