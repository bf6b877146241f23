/*
 * Keeps one program-wide list of quality levels and the index of the current one, which every
 * function here reads or changes. The list starts with three levels and is never empty, and both
 * setters clamp the index to it, so current() can index without a check of its own.
 */
#include "engine/render/QualitySettings.h"

#include "engine/math/Mathf.h"

namespace tg {

void QualityLevel::Reflect(Reflector& r) {
    r.Field("name", name);
    r.Field("shadowMapSize", shadowMapSize);
    r.Field("shadowDistance", shadowDistance);
    r.Field("renderScale", renderScale);
    r.Field("particleBudget", particleBudget);
    r.Field("maxLights", maxLights);
    r.Field("msaaSamples", msaaSamples);
    r.Field("glossy", glossy);
}

namespace {
struct State {
    // Rows follow the field order of QualityLevel; Medium and High leave out the last field, so
    // glossy keeps its default of true.
    std::vector<QualityLevel> levels{
        {"Low", 0, 40, 0.6f, 600, 2, 0, false},
        {"Medium", 1024, 60, 0.75f, 2000, 4, 4},
        {"High", 2048, 90, 1.0f, 5000, 8, 4},
    };
    // A software renderer is the common case on desktops without a GPU driver: start in the
    // middle and let the player step up.
    int index = 1;
};
State& S() {
    static State s;
    return s;
}
} // namespace

const std::vector<QualityLevel>& QualitySettings::levels() { return S().levels; }
std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> n;
    for (auto& l : S().levels) n.push_back(l.name);
    return n;
}
int QualitySettings::levelCount() { return static_cast<int>(S().levels.size()); }
int QualitySettings::GetQualityLevel() { return S().index; }
void QualitySettings::SetQualityLevel(int index, bool) {
    // With three levels, 7 becomes 2 and -1 becomes 0.
    S().index = Mathf::Clamp(index, 0, levelCount() - 1);
}
const QualityLevel& QualitySettings::current() { return S().levels[static_cast<size_t>(S().index)]; }
void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int startIndex) {
    // An empty list would leave current() nothing to return, so the old levels and index stay.
    if (levels.empty()) return;
    S().levels = std::move(levels);
    S().index = Mathf::Clamp(startIndex, 0, levelCount() - 1);
}

} // namespace tg
