#pragma once
// Text labels in the game's font (DejaVu Sans, or the drawing library's own when it is missing).

#include <string>

#include "engine/ui/Graphic.h"

namespace tg {

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

class Text final : public Graphic {
    TG_COMPONENT(Text)
public:
    std::string text;
    float fontSize = 36;              // canvas units (line height)
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = false;                // break lines at the rectangle's width
    bool shadow = true;               // a soft dark drop shadow for legibility over the scene
    Text() { raycastTarget = false; }

    void SetText(std::string t) { text = std::move(t); }
    Vector2 preferredSize() const override;
    void Draw(UIDrawList& list) const override;
    void Reflect(Reflector& r) override;

    // Width in canvas units of one line of `s` at `size` (the same metrics headless and in the window).
    static float MeasureWidth(const std::string& s, float size);
};

} // namespace tg
