/*
 * Binds the roster's fields to their names in the data and hands out vehicles by index from the
 * asset loaded as "Roster".
 */
#include "flow/VehicleRoster.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_ASSET(VehicleRoster);

// In the order of RosterKind's values, with nullptr ending the list.
const char* const kRosterKindNames[] = {"Car", "Bike", nullptr};

void RosterVehicle::Reflect(Reflector& r) {
    r.Field("Name", Name);
    r.Field("Kind", Kind, kRosterKindNames);
    r.Field("Template", Template);
    r.Field("Price", Price);
    r.Field("Speed", Speed);
    r.Field("Brake", Brake);
    r.Field("Engine", Engine);
    r.Field("Nitro", Nitro);
}

VehicleRoster* VehicleRoster::Get() { return Resources::Load<VehicleRoster>("Roster"); }

// The pointer leads into `Vehicles`, so it is good only until that vector changes.
const RosterVehicle* VehicleRoster::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &Vehicles[static_cast<size_t>(index)];
}

void VehicleRoster::Reflect(Reflector& r) { r.Field("Vehicles", Vehicles); }

} // namespace tg
