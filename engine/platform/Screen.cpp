/*
 * Holds one process-wide record of the screen's size and mode, together with a resolution request
 * that waits for a window to collect it. A request changes the reported size at once and stays
 * pending until it is taken. The window side then writes back the size and mode it really has,
 * which replace the requested ones.
 */
#include "engine/platform/Screen.h"

#include <algorithm>

namespace tg {

namespace {
struct State {
    int width = 1280, height = 720;
    bool fullScreen = false;
    bool requested = false;
    int reqW = 0, reqH = 0;
    bool reqFull = false;
};
State& S() {
    static State s;
    return s;
}
} // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
bool Screen::fullScreen() { return S().fullScreen; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
    // A size of zero or less drops the whole call, so the display mode stays as it was too.
    if (width <= 0 || height <= 0) return;
    S().requested = true;
    S().reqW = std::min(width, 16384);
    S().reqH = std::min(height, 16384);
    S().reqFull = fullScreen;
    // Without a window the request is the screen at once.
    S().width = S().reqW;
    S().height = S().reqH;
    S().fullScreen = fullScreen;
}

void Screen::Internal_SetSize(int width, int height) {
    // Held at 1 or more, so a reported size of 0 never reaches code that divides by it.
    S().width = std::max(1, width);
    S().height = std::max(1, height);
}
void Screen::Internal_SetFullScreen(bool f) { S().fullScreen = f; }

bool Screen::Internal_TakeResolutionRequest(int& width, int& height, bool& fullScreen) {
    if (!S().requested) return false;
    // Taking the request clears it, so it is handed over once; a later SetResolution before that
    // simply replaces the earlier values.
    S().requested = false;
    width = S().reqW;
    height = S().reqH;
    fullScreen = S().reqFull;
    return true;
}

} // namespace tg
