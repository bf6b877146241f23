#pragma once
// The roster: every vehicle the player can own, in vehicle-index order. One index space serves
// the car and bike showrooms, the "PrchasedVehicle" + n keys, "Current_Car" / "Current_Bike" and
// every level's list of cars, so index n is the same vehicle everywhere. Adding a vehicle is one
// entry in content/resources/Roster.json; its ratings are measured, not typed in
// (tools/rate_vehicles.py runs tengates-sim --rate-vehicle and writes them back).
//
//   if (VehicleRoster* roster = VehicleRoster::Get())
//       for (const RosterVehicle& v : roster->Vehicles) ...

#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace tg {

class GameObject;

enum class RosterKind : int { Car = 0, Bike = 1 };
extern const char* const kRosterKindNames[];

struct RosterVehicle {
    std::string Name;            // shown in the showroom
    RosterKind Kind = RosterKind::Car;
    Ref<GameObject> Template;    // "template:cars/hatchback": root with a VehicleController
    int Price = 0;               // coins; rises through the list (vehicle 0 is owned from the start)
    // Ratings 0 … 100, measured headless (see docs/flow.md for the scales).
    int Speed = 0;               // top speed
    int Brake = 0;               // 100-0 km/h braking distance
    int Engine = 0;              // 0-100 km/h time
    int Nitro = 0;               // boost or turbo gain
    void Reflect(Reflector& r);
};

class VehicleRoster final : public Asset {
    TG_ASSET(VehicleRoster)
public:
    std::vector<RosterVehicle> Vehicles;

    // The asset named "Roster" (null, with one logged error, when it is missing or malformed).
    static VehicleRoster* Get();
    int Count() const { return static_cast<int>(Vehicles.size()); }
    const RosterVehicle* At(int index) const;
    void Reflect(Reflector& r) override;
};

} // namespace tg
