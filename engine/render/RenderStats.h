#pragma once
// Counters of the last drawn frame (debug view, benchmarks).

#include <cstdint>

namespace tg {

struct RenderStats {
    int drawCalls = 0;           // GL draw calls (shadow pass included)
    int visibleRenderers = 0;    // after culling, over all cameras
    int culledRenderers = 0;
    int triangles = 0;
    int particles = 0;           // live particles drawn
    double cullMs = 0;           // CPU time of gathering and culling
    double drawMs = 0;           // CPU time of draw submission
    double uiMs = 0;

    static RenderStats& last();
};

} // namespace tg
