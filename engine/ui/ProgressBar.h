#pragma once
// A horizontal progress bar (loading screens): a track and a fill of `value` 0 … 1.

#include "engine/ui/Graphic.h"

namespace tg {

class ProgressBar final : public Graphic {
    TG_COMPONENT(ProgressBar)
public:
    float value = 0;                       // 0 … 1
    Color trackColor{0.1f, 0.1f, 0.12f, 0.8f};
    // `color` (from Graphic) is the fill colour.
    float cornerRadius = 8;                // canvas units
    ProgressBar() { raycastTarget = false; color = Color(0.2f, 0.75f, 0.35f, 1); }
    void SetValue(float v);                // limited to 0 … 1; not a number leaves it
    void Draw(UIDrawList& list) const override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
