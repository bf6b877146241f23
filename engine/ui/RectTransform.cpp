/*
 * Works out where an interface element sits by recursing through its parents up to the root
 * canvas, then coming back down and adding each level's anchors, pivot, turn and scale. Size and
 * corner queries go through ui::Place and cache nothing, so they follow a changed anchor or
 * transform at once but cost more the deeper the element lies. The anchored position is not stored
 * here: it is the x and y of the Transform's local position.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIGeometry.h"

namespace tg {

TG_REGISTER_COMPONENT(RectTransform);

namespace ui {

Placement Place(const GameObject& go) {
    Placement out;
    if (auto* cv = go.GetComponent<Canvas>()) {
        // A root canvas is the screen.
        bool nested = go.transform().parent() && go.transform().parent()->gameObject().GetComponentInParent<Canvas>();
        // A canvas below another canvas skips this branch and is laid out like an ordinary
        // element. Here local starts at (0, 0), the bottom left, not at a pivot.
        if (!nested) {
            Vector2 s = cv->canvasSize();
            out.local = {0, 0, s.x, s.y};
            out.canvas = cv;
            return out;
        }
    }
    const Transform* parent = go.transform().parent();
    Placement p;
    if (parent) {
        p = Place(parent->gameObject());
    } else {
        // An element with no canvas above it is laid out on the screen in pixels.
        p.local = {0, 0, 1280, 720};
    }
    const RectTransform* rt = go.GetComponent<RectTransform>();
    // These defaults make an object without a RectTransform as large as its parent; its local
    // position, turn and scale still apply.
    Vector2 aMin{0, 0}, aMax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0};
    if (rt) { aMin = rt->anchorMin; aMax = rt->anchorMax; pivot = rt->pivot; sizeDelta = rt->sizeDelta; }
    Vector3 lp = go.transform().localPosition();
    Vector2 pmin = p.local.min(), psize{p.local.width, p.local.height};
    Vector2 amin{pmin.x + psize.x * aMin.x, pmin.y + psize.y * aMin.y}, amax{pmin.x + psize.x * aMax.x, pmin.y + psize.y * aMax.y};
    // Anchors 0 and 1 in a parent 200 wide with sizeDelta.x -20 give 200 - 20 = 180.
    Vector2 size{amax.x - amin.x + sizeDelta.x, amax.y - amin.y + sizeDelta.y};
    Vector2 pivotPos{amin.x + (amax.x - amin.x) * pivot.x + lp.x, amin.y + (amax.y - amin.y) * pivot.y + lp.y};
    // Puts the pivot at the origin, so that the turn and scale below act about it.
    out.local = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    // Own turn about z and own scale, then the parent's frame.
    Vector3 e = go.transform().localEulerAngles();
    float ang = e.z * 3.14159265358979f / 180.0f;
    Vector3 sc = go.transform().localScale();
    // A positive turn about z turns x towards y (counter-clockwise on the screen).
    float cs = std::cos(ang), sn = std::sin(ang);
    Affine2 local{cs * sc.x, sn * sc.x, -sn * sc.y, cs * sc.y, pivotPos.x, pivotPos.y};
    // The right-hand side applies first: the element's own scale, turn and move, then the parent's
    // frame.
    out.toCanvas = p.toCanvas * local;
    out.canvas = p.canvas;
    return out;
}

} // namespace ui

Vector2 RectTransform::anchoredPosition() const {
    Vector3 p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vector2 p) {
    Vector3 l = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, l.z});
}

void RectTransform::SetAnchoredY(float y) {
    Vector3 l = transform().localPosition();
    transform().SetLocalPosition({l.x, y, l.z});
}

Vector2 RectTransform::size() const {
    ui::Placement p = ui::Place(gameObject());
    return {p.local.width, p.local.height};
}

void RectTransform::GetCanvasCorners(Vector2 out[4]) const {
    ui::Placement p = ui::Place(gameObject());
    Rect r = p.local;
    out[0] = p.toCanvas.Apply({r.x, r.y});
    out[1] = p.toCanvas.Apply({r.x, r.y + r.height});
    out[2] = p.toCanvas.Apply({r.x + r.width, r.y + r.height});
    out[3] = p.toCanvas.Apply({r.x + r.width, r.y});
}

// Takes the upright box around the transformed corners: a 100 x 100 square turned 45 degrees gives
// about 141 x 141.
Rect RectTransform::canvasRect() const {
    Vector2 c[4];
    GetCanvasCorners(c);
    Vector2 mn = c[0], mx = c[0];
    for (auto& v : c) { mn = {std::min(mn.x, v.x), std::min(mn.y, v.y)}; mx = {std::max(mx.x, v.x), std::max(mx.y, v.y)}; }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
    GetCanvasCorners(out);
    if (Canvas* cv = canvas())
        for (int i = 0; i < 4; ++i) out[i] = cv->CanvasToScreen(out[i]);
}

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

void RectTransform::Reflect(Reflector& r) {
    r.Field("anchorMin", anchorMin);
    r.Field("anchorMax", anchorMax);
    r.Field("pivot", pivot);
    r.Field("sizeDelta", sizeDelta);
}

} // namespace tg
