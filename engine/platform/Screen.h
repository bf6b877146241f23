#pragma once
// The screen (window) size in pixels and the display mode.

namespace tg {

class Screen {
public:
    static int width();    // px (1280 headless unless set)
    static int height();   // px (720 headless unless set)
    static bool fullScreen();
    // Asks the window for a size; headless runs take it as the screen size.
    static void SetResolution(int width, int height, bool fullScreen);
    // Window backend: the size it really has now.
    static void Internal_SetSize(int width, int height);
    static void Internal_SetFullScreen(bool f);
    // Set when a resolution change was requested and the window has not applied it yet.
    static bool Internal_TakeResolutionRequest(int& width, int& height, bool& fullScreen);
};

} // namespace tg
