#pragma once
// Layout from content: a group places its active children in a row, a column or a grid, in child
// order, with padding and spacing, and (with fitToContent) sizes itself around them. Children's
// sizes come from their RectTransform, or from their content (text length) when
// `useChildPreferredSize` is on.

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace tg {

enum class LayoutDirection { Horizontal = 0, Vertical = 1, Grid = 2 };

class LayoutGroup final : public Behaviour {
    TG_COMPONENT(LayoutGroup)
public:
    LayoutDirection direction = LayoutDirection::Vertical;
    float spacing = 10;                 // canvas units between children
    float paddingLeft = 10, paddingRight = 10, paddingTop = 10, paddingBottom = 10;  // canvas units
    Vector2 cellSize{100, 100};         // grid cells
    int gridColumns = 3;
    bool useChildPreferredSize = false;
    bool fitToContent = false;          // resize this rectangle around the children
    // Centre children across the main axis (else they start at the top / left).
    bool centerChildren = true;

    // Places the children now (the UI system runs it before hit tests and drawing each frame).
    void Apply();
    void Reflect(Reflector& r) override;
};

} // namespace tg
