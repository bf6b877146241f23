#pragma once
// 2D placement of user-interface elements (internal to the engine's UI code).

#include "engine/math/Vector3.h"
#include "engine/ui/RectTransform.h"

namespace tg::ui {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool Invert(Affine2& out) const {
        float det = a * d - b * c;
        if (det == 0 || !(det == det)) return false;
        float id = 1.0f / det;
        out = {d * id, -b * id, -c * id, a * id, 0, 0};
        out.tx = -(out.a * tx + out.c * ty);
        out.ty = -(out.b * tx + out.d * ty);
        return true;
    }
};

// An element placed in its canvas: `local` is its rectangle in its own frame (pivot at the
// origin) and `toCanvas` maps that frame to canvas units.
struct Placement {
    Rect local;
    Affine2 toCanvas;
    Canvas* canvas = nullptr;
};

// Placement of the object's element (objects without a RectTransform fill their parent).
Placement Place(const GameObject& go);

} // namespace tg::ui
