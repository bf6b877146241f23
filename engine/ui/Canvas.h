#pragma once
// A canvas is the root of a screen layout: its rectangle is the screen, measured in canvas units
// that scale from a reference resolution (a layout made for 1920×1080 fits any screen; with
// `matchWidthOrHeight` 0 the width decides the scale, 1 the height, between the two a blend in
// log space). Canvases draw in `sortingOrder`, lowest first, over the 3D scene.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace tg {

// What a designer sets on a Canvas: content fills it, a clone copies it.
struct CanvasSettings {
    Vector2 referenceResolution{1920, 1080};   // canvas units
    float matchWidthOrHeight = 0.5f;           // 0 … 1
    int sortingOrder = 0;
};

class Canvas final : public Behaviour, public CanvasSettings {
    TG_COMPONENT(Canvas)
public:
    Canvas();
    Canvas(const Canvas& o);  // the copy joins the list of canvases
    ~Canvas() override;

    // Pixels per canvas unit on the current screen.
    float scaleFactor() const;
    // The canvas rectangle size in canvas units for the current screen.
    Vector2 canvasSize() const;
    Vector2 ScreenToCanvas(Vector2 screenPixels) const;
    Vector2 CanvasToScreen(Vector2 canvasPoint) const;
    // Same, for a screen of the given size (tests).
    static float ScaleFor(Vector2 referenceResolution, float match, Vector2 screen);

    // Active canvases of the live scenes, in drawing order (lowest sorting order first, then the
    // order they were made in). Visits the canvases only, never the rest of the world.
    static std::vector<Canvas*> activeCanvases();

    void Reflect(Reflector& r) override;
};

} // namespace tg
