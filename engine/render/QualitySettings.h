#pragma once
// Named quality levels. The window applies the current level each frame; headless runs keep the
// same level list so a saved index means the same in both. A level changes how the frame is drawn
// and how many effect particles live, never what culling reports as visible (game code reads
// that), so game behaviour does not depend on it.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace tg {

struct QualityLevel {
    std::string name;
    int shadowMapSize = 2048;     // texels per side; 0 = no shadows
    float shadowDistance = 80;    // m from the camera covered by the shadow map
    float renderScale = 1.0f;     // 3D scene resolution relative to the window (0.5 … 1)
    int particleBudget = 4000;    // live particles over all systems
    int maxLights = 8;            // point and spot lights drawn at once
    int msaaSamples = 4;          // multisampled anti-aliasing, samples per pixel; 0 = off
    bool glossy = true;           // shiny materials reflect the sky, with Fresnel highlights
    void Reflect(Reflector& r);
};

class QualitySettings {
public:
    // "Low", "Medium", "High" unless SetLevels replaced the list.
    static const std::vector<QualityLevel>& levels();
    static std::vector<std::string> names();
    static int levelCount();
    static int GetQualityLevel();
    // Out-of-range indices are clamped to the list (a saved index from an older list stays usable).
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static const QualityLevel& current();
    // Replaces the level list (tests, content); keeps the index in range.
    static void SetLevels(std::vector<QualityLevel> levels, int startIndex);
};

} // namespace tg
