/*
 * Places an object's active child rectangles in a row, column or grid by writing their anchors,
 * size and anchored position. Apply first measures the children and adds up the content, then
 * resizes the group if asked, then places each child from a running cursor or its cell index.
 * Nothing is kept between calls, so UISystem::Layout can run it deepest first and again outermost
 * first.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIGeometry.h"

namespace tg {

TG_REGISTER_COMPONENT(LayoutGroup);

void LayoutGroup::Apply() {
    RectTransform* self = GetComponent<RectTransform>();
    if (!self) return;
    std::vector<RectTransform*> kids;
    for (int i = 0; i < transform().childCount(); ++i) {
        Transform* c = transform().GetChild(i);
        if (!c->gameObject().activeSelf()) continue;
        if (auto* rt = c->gameObject().GetComponent<RectTransform>()) kids.push_back(rt);
    }
    auto sizeOf = [&](RectTransform* rt) {
        if (direction == LayoutDirection::Grid) return cellSize;
        Vector2 s = rt->sizeDelta;
        // The larger value wins on each axis: a 100 x 30 child whose text wants 140 x 20 becomes
        // 140 x 30.
        if (useChildPreferredSize)
            for (auto* g : rt->gameObject().GetComponents<Graphic>()) {
                Vector2 p = g->preferredSize();
                s = {std::max(s.x, p.x), std::max(s.y, p.y)};
            }
        return s;
    };
    float padL = paddingLeft, padR = paddingRight, padT = paddingTop, padB = paddingBottom;
    // Content size along and across the main axis.
    float main = 0, cross = 0;
    std::vector<Vector2> sizes;
    for (auto* k : kids) sizes.push_back(sizeOf(k));
    // cols is a divisor below, so a zero or negative setting becomes one column.
    int cols = std::max(1, gridColumns);
    if (direction == LayoutDirection::Grid) {
        // Rounds up: 7 children in 3 columns give (7 + 3 - 1) / 3 = 3 rows.
        int rows = (static_cast<int>(kids.size()) + cols - 1) / cols;
        int usedCols = std::min(cols, static_cast<int>(kids.size()));
        main = usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing;
        cross = rows * cellSize.y + std::max(0, rows - 1) * spacing;
    } else {
        for (size_t i = 0; i < kids.size(); ++i) {
            bool h = direction == LayoutDirection::Horizontal;
            main += (h ? sizes[i].x : sizes[i].y) + (i ? spacing : 0);
            cross = std::max(cross, h ? sizes[i].y : sizes[i].x);
        }
    }
    Vector2 content = direction == LayoutDirection::Vertical ? Vector2{cross, main} : Vector2{main, cross};
    if (fitToContent) self->sizeDelta = {content.x + padL + padR, content.y + padT + padB};
    // Has to follow the fit, because size() is worked out from the sizeDelta just written.
    Vector2 mySize = self->size();
    float cursor = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        RectTransform* k = kids[i];
        Vector2 s = sizes[i];
        // Children hang from the group's top-left corner; positions are their pivots.
        k->anchorMin = k->anchorMax = {0, 1};
        // Both anchors now share one point, so sizeDelta is the whole size.
        if (direction != LayoutDirection::Grid) k->sizeDelta = s;
        else k->sizeDelta = cellSize;
        float x = 0, y = 0;
        if (direction == LayoutDirection::Vertical) {
            float free = mySize.x - padL - padR - s.x;
            x = padL + (centerChildren ? free * 0.5f : 0) + s.x * k->pivot.x;
            // The pivot counts from the bottom, so 1 - pivot.y measures from the child's top: with
            // padT 10, height 40 and pivot 0.5 the first child gets y = 30.
            y = padT + cursor + s.y * (1 - k->pivot.y);
            cursor += s.y + spacing;
        } else if (direction == LayoutDirection::Horizontal) {
            float free = mySize.y - padT - padB - s.y;
            x = padL + cursor + s.x * k->pivot.x;
            y = padT + (centerChildren ? free * 0.5f : 0) + s.y * (1 - k->pivot.y);
            cursor += s.x + spacing;
        } else {
            int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
            // Centres the block of columns as a whole; a short last row still starts in the first
            // column.
            float free = mySize.x - padL - padR - main;
            x = padL + (centerChildren ? free * 0.5f : 0) + c * (cellSize.x + spacing) + cellSize.x * k->pivot.x;
            y = padT + r * (cellSize.y + spacing) + cellSize.y * (1 - k->pivot.y);
        }
        // y was measured downwards from the top edge, while canvas y points up.
        k->SetAnchoredPosition({x, -y});
    }
}

void LayoutGroup::Reflect(Reflector& r) {
    // Names stand in the order of the enum values 0, 1 and 2.
    static const char* const kDir[] = {"Horizontal", "Vertical", "Grid", nullptr};
    r.Field("direction", direction, kDir);
    r.Field("spacing", spacing);
    r.Field("paddingLeft", paddingLeft);
    r.Field("paddingRight", paddingRight);
    r.Field("paddingTop", paddingTop);
    r.Field("paddingBottom", paddingBottom);
    r.Field("cellSize", cellSize);
    r.Field("gridColumns", gridColumns);
    r.Field("useChildPreferredSize", useChildPreferredSize);
    r.Field("fitToContent", fitToContent);
    r.Field("centerChildren", centerChildren);
}

} // namespace tg
