#include "engine/core/EngineState.h"

#include <vector>

namespace tg {

namespace {
// Filled by static registrars before main, hence a function-local static (no order trouble
// between translation units); never changed after.
std::vector<EngineState::ResetFn>& Resets() {
    static std::vector<EngineState::ResetFn> r;
    return r;
}
} // namespace

void EngineState::Add(ResetFn reset) { Resets().push_back(reset); }

void EngineState::ResetAll() {
    for (ResetFn reset : Resets()) reset();
}

} // namespace tg
