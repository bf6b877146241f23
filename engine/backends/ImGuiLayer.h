#pragma once
// Dear ImGui in the window: the game's retained user interface drawn through ImGui's draw lists,
// and the debug view (timings, draw counts, an inspector of the scene's objects and their fields).
// Engine-internal.

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace tg {

class GlRenderer;
struct UIDrawList;

struct DebugNumbers {
    double frameMs = 0;         // real time of the last frame
    double physicsMs = 0;       // world steps of the last frame
    int physicsSteps = 0;
    bool audioOk = false;
};

class ImGuiLayer {
public:
    ImGuiLayer(SDL_Window* window, void* glContext);
    ~ImGuiLayer();
    // True when ImGui wants the event for itself (a debug window under the pointer, typing).
    bool ProcessEvent(const SDL_Event& e, bool debugVisible);
    void BeginFrame();
    void DrawGameUI(const UIDrawList& list, GlRenderer& renderer);
    void DrawDebug(const DebugNumbers& numbers);
    // One line of text in a dark band at the top middle of the screen, over the game.
    void DrawNotice(const std::string& text);
    void EndFrame();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tg
