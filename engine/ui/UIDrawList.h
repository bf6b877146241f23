#pragma once
// What the user interface draws this frame, in screen pixels (origin top left, y down, as the
// drawing backend wants it), in back-to-front order.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"

namespace tg {

struct Texture;

struct UIDrawCmd {
    enum class Kind { Quad, RoundedRect, Circle, Ring, Text, ArcFill } kind = Kind::Quad;
    Vector2 corners[4];        // Quad: top-left, top-right, bottom-right, bottom-left (rotation applied)
    Vector2 min, max;          // axis-aligned box (rounded rectangles, circles, text box)
    Color color;
    float radius = 0;          // corner radius / ring thickness, px
    float fillStart = 0;       // ArcFill: start angle (rad, clockwise from top) and sweep
    float fillSweep = 0;
    std::string text;
    float fontSize = 0;        // px
    int align = 4;             // TextAnchor
    bool wrap = false;
    bool shadow = false;
    std::shared_ptr<Texture> texture;
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;    // px
};

struct UIDrawList {
    std::vector<UIDrawCmd> cmds;
    float scale = 1;           // px per canvas unit of the canvas being drawn
    float screenHeight = 720;  // px, to flip canvas y into drawing y
    void Clear() { cmds.clear(); }
};

} // namespace tg
