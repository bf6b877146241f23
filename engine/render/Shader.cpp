#include "engine/render/Shader.h"

#include "engine/core/EngineState.h"
#include <cmath>
#include <string>
#include <unordered_map>

namespace tg {

namespace {
struct Globals {
    std::unordered_map<std::string, float> floats;
};
const EngineState<Globals> s_Globals;
Globals& G() { return s_Globals.Get(); }
} // namespace

void Shader::SetGlobalFloat(const std::string& name, float value) { G().floats[name] = value; }
float Shader::GetGlobalFloat(const std::string& name) {
    auto it = G().floats.find(name);
    return it == G().floats.end() ? 0.0f : it->second;
}
void Shader::ClearGlobals() { G() = Globals{}; }

Vector3 Shader::BendWorldPoint(Vector3 world, Vector3 cam) {
    // The curved world: beyond "_Dist" metres (measured flat, from the camera) a point drops by
    // _CurvatureY·d² and moves sideways by _CurvatureX·d², d being the distance past "_Dist".
    // The vertex shader uses the same formula, so culling can agree with what is drawn.
    float cx = GetGlobalFloat("_CurvatureX"), cy = GetGlobalFloat("_CurvatureY"), start = GetGlobalFloat("_Dist");
    if (cx == 0 && cy == 0) return world;
    float dx = world.x - cam.x, dz = world.z - cam.z;
    float d = std::max(0.0f, std::sqrt(dx * dx + dz * dz) - std::max(0.0f, start));
    float d2 = d * d;
    return {world.x + cx * d2, world.y - cy * d2, world.z};
}

} // namespace tg
