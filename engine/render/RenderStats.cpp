#include "engine/render/RenderStats.h"

namespace tg {

RenderStats& RenderStats::last() {
    static RenderStats s;
    return s;
}

} // namespace tg
