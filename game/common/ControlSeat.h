#pragma once
// Who drives a car. Each car has one control seat; every writer of the car's control source goes
// through it, and the rule for who may take it from whom is written here once:
//
//   claim      takes the seat from                      notes
//   Script     anyone                                   the runner's control script (or its source
//                                                       of zeros); only its own Release frees it
//   Driver     anyone but the script                    a computer driver binding its car
//   Player     anyone but the script, and not when the  the player's input, bound by the rig: a car
//              car's own source follows a path          with a path-following driver keeps it and
//                                                       the player only watches
//   Own        nobody: an empty seat only                the car's own source component at creation
//
// A source that is a scene component may be destroyed while the car lives on (a driver removed, a
// rig replaced): the seat then reads empty.

#include <memory>

#include "game/common/ICarControl.h"

namespace tg {

struct ObjectLife;

enum class ControlClaim { Own, Player, Driver, Script };

class ControlSeat {
public:
    // The source in the seat, or null (empty, or its component was destroyed).
    ICarControl* Holder() const;
    // Takes the seat for `source` under `claim` when the rule above allows it; `own` is the car's
    // own source component (the first one on its object), asked by a Player claim. Returns
    // whether `source` holds the seat afterwards.
    bool Take(ICarControl* source, ControlClaim claim, const ICarControl* own = nullptr);
    // Frees the seat when `source` holds it; otherwise leaves it alone.
    void Release(const ICarControl* source);
    // Puts `source` in the seat whoever holds it (a test's or a benchmark's set-up, and the car's
    // own `SetCarControl`); null empties it.
    void Assign(ICarControl* source, ControlClaim claim = ControlClaim::Driver);

private:
    ICarControl* m_Holder = nullptr;
    ControlClaim m_Claim = ControlClaim::Own;
    std::shared_ptr<ObjectLife> m_Life;  // set when the holder is an engine object
    bool m_HolderIsObject = false;
};

} // namespace tg
