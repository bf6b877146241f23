#pragma once
// The user interface's frame work: lay out the canvases, route pointers (mouse and fingers) to
// buttons, and build the draw list. The input backend runs ProcessPointers right after it has
// read the devices, so button states are current when behaviours update; presentation builds the
// draw list after the scene is drawn. Headless runs do the same (the list is then dropped).

#include <vector>

#include "engine/math/Geometry.h"
#include "engine/ui/UIDrawList.h"

namespace tg {

class Graphic;
class Button;

class UISystem {
public:
    // Controls under a screen point (pixels, origin bottom left), topmost first: every shown
    // graphic with raycastTarget whose rotated rectangle contains the point.
    static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
    // At least one control under the point.
    static bool IsPointerOverUI(Vector2 screenPoint);

    // Lays out (layout groups) and routes this frame's pointers from Input: the mouse as pointer
    // −1 (unless it acts as a finger in mobile mode) and each touch by its finger id.
    static void ProcessPointers();
    static void Layout();
    // Builds the draw list of every active canvas in sorting order.
    static const UIDrawList& BuildDrawList();
    // Drops pointer state (scene change, tests).
    static void Reset();
};

} // namespace tg
