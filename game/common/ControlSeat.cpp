/*
 * Decides which control source drives a car: Take weighs a claim against the live holder, and
 * Assign swaps the holder.
 */
#include "game/common/ControlSeat.h"

#include "engine/core/Object.h"

namespace tg {

ICarControl* ControlSeat::Holder() const {
    // The seat shares ownership of the life record, so a destroyed component is noticed without
    // touching its dangling pointer.
    if (m_HolderIsObject && !(m_Life && m_Life->alive)) return nullptr;
    return m_Holder;
}

bool ControlSeat::Take(ICarControl* source, ControlClaim claim, const ICarControl* own) {
    ICarControl* holder = Holder();
    if (holder == source) {
        // A repeat claim by the holder replaces the old one; later takers are judged against the
        // newest.
        if (source) m_Claim = claim;
        return source != nullptr;
    }
    const bool scriptHolds = holder && m_Claim == ControlClaim::Script;
    bool allowed = false;
    switch (claim) {
        case ControlClaim::Script: allowed = true; break;
        case ControlClaim::Driver: allowed = !scriptHolds; break;
        case ControlClaim::Player: allowed = !scriptHolds && !(own && own->FollowsPath()); break;
        case ControlClaim::Own: allowed = holder == nullptr; break;
    }
    // An allowed null source empties the seat, yet the result is false.
    if (allowed) Assign(source, claim);
    return allowed && source != nullptr;
}

void ControlSeat::Release(const ICarControl* source) {
    if (source && Holder() == source) Assign(nullptr);
}

void ControlSeat::Assign(ICarControl* source, ControlClaim claim) {
    m_Holder = source;
    m_Claim = claim;
    // A source that is no Object, like PlainCarControl, has no life record and must outlive its
    // stay in the seat.
    if (Object* obj = dynamic_cast<Object*>(source)) {
        m_HolderIsObject = true;
        m_Life = obj->Life();
    } else {
        m_HolderIsObject = false;
        m_Life.reset();
    }
}

} // namespace tg
