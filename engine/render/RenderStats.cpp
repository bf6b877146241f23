/*
 * Hands every caller the same writable set of frame counters.
 */
#include "engine/render/RenderStats.h"

#include "engine/core/EngineState.h"
namespace tg {

namespace {
const EngineState<RenderStats> s_Last;
}

RenderStats& RenderStats::last() { return s_Last.Get(); }

} // namespace tg
