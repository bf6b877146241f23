#include "engine/core/EngineState.h"

namespace tg {

namespace {
// Filled by static objects before main, hence a function-local static (no order trouble between
// translation units); never changed after.
std::vector<detail::MakeEngineStatePart>& Kinds() {
    static std::vector<detail::MakeEngineStatePart> k;
    return k;
}

// Never destroyed with the program's statics: a static destructor that still reaches a
// subsystem finds a set (the pointer stays reachable, so it is not a leak).
EngineStateSet*& StandInSlot() {
    static EngineStateSet* s = nullptr;
    return s;
}
} // namespace

namespace detail {
size_t AddEngineStateKind(MakeEngineStatePart make) {
    Kinds().push_back(make);
    return Kinds().size() - 1;
}
} // namespace detail

EngineStateSet::EngineStateSet() {
    m_Parts.reserve(Kinds().size());
    for (auto make : Kinds()) m_Parts.push_back(make());
}

EngineStateSet::~EngineStateSet() { Clear(); }

void EngineStateSet::Clear() {
    while (!m_Parts.empty()) {
        std::unique_ptr<detail::EngineStatePart> last = std::move(m_Parts.back());
        last.reset();
        m_Parts.pop_back();
    }
}

detail::EngineStatePart& EngineStateSet::Part(size_t kind) {
    if (kind >= m_Parts.size()) m_Parts.resize(kind + 1);   // a kind added after the set was made
    auto& p = m_Parts[kind];
    if (!p) p = Kinds()[kind]();
    return *p;
}

EngineStateSet& EngineStateSet::StandIn() {
    EngineStateSet*& s = StandInSlot();
    if (!s) s = new EngineStateSet;
    return *s;
}

void EngineStateSet::DropStandIn() {
    EngineStateSet*& s = StandInSlot();
    delete s;
    s = nullptr;
}

} // namespace tg
