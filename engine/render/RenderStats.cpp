#include "engine/render/RenderStats.h"

#include "engine/core/EngineState.h"
namespace tg {

TG_ENGINE_STATE(RenderStats, [] { RenderStats::last() = RenderStats{}; });

RenderStats& RenderStats::last() {
    static RenderStats s;
    return s;
}

} // namespace tg
