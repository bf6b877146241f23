#pragma once
// Global shader values, read by every material. The standard shader bends the world with
// "_CurvatureX", "_CurvatureY" (per-metre² bend, sideways and downwards) and "_Dist" (m, the
// distance from the camera where the bend starts); all three are zero by default (no bend).

#include <string>

#include "engine/math/Geometry.h"

namespace tg {

class Shader {
public:
    static void SetGlobalFloat(const std::string& name, float value);
    static float GetGlobalFloat(const std::string& name);   // 0 when never set
    static void ClearGlobals();

    // Position after the world bend, for a world point seen from `cameraPosition` (the same
    // formula the vertex shader applies; used by culling and tests).
    static Vector3 BendWorldPoint(Vector3 world, Vector3 cameraPosition);
};

} // namespace tg
