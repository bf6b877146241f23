/*
 * Converts between screen pixels and canvas units through one scale factor, and lists the canvases
 * to draw. Constructors add each canvas to a shared list and the destructor removes it, so
 * activeCanvases() can filter that list without walking the scenes.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Screen.h"

namespace tg {

TG_REGISTER_COMPONENT(Canvas);

namespace {
// Every canvas in existence (templates' too), in the order they were made.
std::vector<Canvas*>& AllCanvases() {
    // Built on the first call, so it exists before any canvas registers, whatever the order of
    // static initialisation.
    static std::vector<Canvas*> all;
    return all;
}
} // namespace

Canvas::Canvas() { AllCanvases().push_back(this); }

// Copying must register too: a defaulted copy constructor would leave clones out of the list, and
// they would never be returned for drawing.
Canvas::Canvas(const Canvas& o) : Behaviour(o), CanvasSettings(o) {
    AllCanvases().push_back(this);
}

Canvas::~Canvas() {
    auto& all = AllCanvases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

float Canvas::ScaleFor(Vector2 ref, float match, Vector2 screen) {
    // The negated test also catches NaN. Returning 1 keeps the divisions by the scale meaningful
    // when a size is zero.
    if (!(ref.x > 0 && ref.y > 0 && screen.x > 0 && screen.y > 0)) return 1.0f;
    // Blend in log space, so a screen twice as wide and half as high keeps the scale at 1.
    float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
    // For a 3840×1080 screen and a 1920×1080 reference, lw is 1 and lh is 0; a match of 0.5 gives
    // 2^0.5, about 1.41.
    return std::pow(2.0f, lw + (lh - lw) * Mathf::Clamp01(match));
}

float Canvas::scaleFactor() const {
    return ScaleFor(referenceResolution, matchWidthOrHeight, {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

Vector2 Canvas::canvasSize() const {
    float s = scaleFactor();
    return {Screen::width() / s, Screen::height() / s};
}

Vector2 Canvas::ScreenToCanvas(Vector2 p) const { return p / scaleFactor(); }
Vector2 Canvas::CanvasToScreen(Vector2 p) const { return p * scaleFactor(); }

std::vector<Canvas*> Canvas::activeCanvases() {
    std::vector<Canvas*> out;
    const auto& scenes = Runtime::Get().scenes;
    for (Canvas* cv : AllCanvases()) {
        if (!cv->IsAlive() || !cv->gameObject().IsAlive() || !cv->isActiveAndEnabled()) continue;
        Scene* scene = cv->gameObject().scene();
        if (std::none_of(scenes.begin(), scenes.end(), [&](const auto& s) { return s.get() == scene; })) continue;
        Transform* p = cv->transform().parent();
        // The search starts at the parent so that a canvas does not find itself.
        if (p && p->gameObject().GetComponentInParent<Canvas>()) continue;  // nested: drawn with its root
        out.push_back(cv);
    }
    // A stable sort is needed to keep creation order among equal sorting orders.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void Canvas::Reflect(Reflector& r) {
    r.Field("referenceResolution", referenceResolution);
    r.Field("matchWidthOrHeight", matchWidthOrHeight);
    r.Field("sortingOrder", sortingOrder);
}

} // namespace tg
