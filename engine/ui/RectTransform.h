#pragma once
// Layout rectangles of user-interface elements, in canvas units (the canvas's reference
// resolution; y up, origin at the canvas's bottom left). An element's rectangle is placed by
// anchors in its parent's rectangle, a pivot, a size and an anchored position. The anchored
// position is the object's Transform local position (x, y), so moving the transform moves the
// element; the Transform's local z rotation turns it about its pivot and its local scale scales it.

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace tg {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;   // x, y: bottom-left corner
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

class Canvas;

class RectTransform final : public Component {
    TG_COMPONENT(RectTransform)
public:
    Vector2 anchorMin{0.5f, 0.5f};   // fractions of the parent rectangle
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};       // fraction of this rectangle that sits at the anchored position
    Vector2 sizeDelta{100, 100};     // canvas units: the size when both anchors meet, else added to the anchor span

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);
    void SetAnchoredY(float y);
    // The size in canvas units after the anchors (needs the parent laid out).
    Vector2 size() const;
    // The rectangle in canvas space, ignoring rotation and scale of this element (its local
    // rectangle moved to where it sits in the canvas).
    Rect canvasRect() const;
    // The four corners in canvas space with rotation and scale applied (bottom-left,
    // top-left, top-right, bottom-right).
    void GetCanvasCorners(Vector2 out[4]) const;
    // Corners in screen pixels (origin bottom left, y up).
    void GetScreenCorners(Vector2 out[4]) const;

    Canvas* canvas() const;          // the nearest canvas above (self included)

    void Reflect(Reflector& r) override;
};

} // namespace tg
