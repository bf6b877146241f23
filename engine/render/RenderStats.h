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
    int meshUploads = 0;         // meshes sent to the GPU this frame (new, or changed since)
    int sceneWidth = 0, sceneHeight = 0;  // px the 3D scene was drawn at (the quality level's render scale)
    int shadowMapSize = 0;       // texels per side of each of the sun's two shadow cascades; 0 = no shadows
    int msaaSamples = 0;         // samples per pixel of the scene's anti-aliasing; 0 = off
    double gatherMs = 0;         // CPU time of the scene traversal that finds what to draw
    double cullMs = 0;           // CPU time of culling (camera notices and visibility)
    double drawMs = 0;           // CPU time of draw submission
    double uiMs = 0;

    static RenderStats& last();
};

} // namespace tg
