/*
 * Routes one set of menu controls to whichever showroom is on show. The active state of the two
 * rigs is the only record of which one that is; no separate flag exists that could drift from it.
 * Switching changes the rigs and then refreshes the tabs and bike-only objects, while the browse,
 * buy, select and back operations look up the current showroom on each call and do nothing when
 * there is none.
 */
#include "flow/ShowroomSwitch.h"

#include "engine/core/Prefs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "flow/SavedProgress.h"
#include "flow/VehicleShowroom.h"

namespace tg {

TG_REGISTER_COMPONENT(ShowroomSwitch);

bool ShowroomSwitch::ShowingBikes() const {
    GameObject* bikes = BikeRig.Get();
    return bikes && bikes->activeSelf();
}

// Tint reads the rigs' state, so it has to come after both switches.
void ShowroomSwitch::ShowCars() {
    // The rig going away hides its vehicle first, then the other shows its own.
    if (GameObject* g = BikeRig.Get()) g->SetActive(false);
    if (GameObject* g = CarRig.Get()) g->SetActive(true);
    Tint();
}

void ShowroomSwitch::ShowBikes() {
    if (GameObject* g = CarRig.Get()) g->SetActive(false);
    if (GameObject* g = BikeRig.Get()) g->SetActive(true);
    Tint();
}

// When the bike rig is off this falls back to the car rig, and the hierarchy check then rejects a
// rig that is itself off or sits under an inactive parent. A rig without a showroom component also
// gives null.
VehicleShowroom* ShowroomSwitch::Active() const {
    GameObject* rig = ShowingBikes() ? BikeRig.Get() : CarRig.Get();
    if (!rig || !rig->activeInHierarchy()) return nullptr;
    return rig->GetComponent<VehicleShowroom>();
}

void ShowroomSwitch::Next() {
    if (VehicleShowroom* s = Active()) {
        // The vehicle changes first, so the rating bars are refreshed for the new one.
        s->Next_Vehicle();
        s->Specification();
    }
}

void ShowroomSwitch::Previous() {
    if (VehicleShowroom* s = Active()) {
        s->Pre_Vehicle();
        s->Specification();
    }
}

void ShowroomSwitch::Buy() {
    if (VehicleShowroom* s = Active()) s->Buy_Vehicle();
}

void ShowroomSwitch::Select_And_Play() {
    VehicleShowroom* s = Active();
    if (!s) return;
    // The selection call differs by showroom type, so the type is found at run time; moving on to
    // level selection is common to both.
    if (auto* bikes = dynamic_cast<Bike_Select*>(s)) {
        bikes->Select_Bike();
        // Must follow Select_Bike, as it copies the value that the selection has just stored in
        // "Current_Bike".
        Ride_Bike();
    } else if (auto* cars = dynamic_cast<Car_Select*>(s)) {
        cars->Select_Car();
    }
    s->ShowLevelSelection();
}

void ShowroomSwitch::Back() {
    if (VehicleShowroom* s = Active()) s->ShowMainMenu();
}

void ShowroomSwitch::Ride_Bike() { Prefs::SetInt(SavedKeys::CurrentCar, Prefs::GetInt(SavedKeys::CurrentBike)); }

// Anything other than an active bike rig is tinted as cars, including the case where neither rig
// is on.
void ShowroomSwitch::Tint() {
    const bool bikes = ShowingBikes();
    for (auto& g : BikeOnly)
        if (GameObject* o = g.Get()) o->SetActive(bikes);
    if (Button* b = CarsTab.Get())
        if (Image* i = b->GetComponent<Image>()) i->color = bikes ? offColor : onColor;
    if (Button* b = BikesTab.Get())
        if (Image* i = b->GetComponent<Image>()) i->color = bikes ? onColor : offColor;
}

// Leaves the rigs as the scene has them and only brings the tabs and bars into line.
void ShowroomSwitch::Start() {
    Tint();
    if (VehicleShowroom* s = Active()) s->Specification();
}

void ShowroomSwitch::Reflect(Reflector& r) {
    r.Field("CarRig", CarRig);
    r.Field("BikeRig", BikeRig);
    r.Field("CarsTab", CarsTab);
    r.Field("BikesTab", BikesTab);
    r.Field("onColor", onColor);
    r.Field("offColor", offColor);
    r.Field("BikeOnly", BikeOnly);
    r.Method("ShowCars", [this] { ShowCars(); });
    r.Method("ShowBikes", [this] { ShowBikes(); });
    r.Method("Ride_Bike", [this] { Ride_Bike(); });
    r.Method("Next", [this] { Next(); });
    r.Method("Previous", [this] { Previous(); });
    r.Method("Buy", [this] { Buy(); });
    r.Method("Select_And_Play", [this] { Select_And_Play(); });
    r.Method("Back", [this] { Back(); });
}

} // namespace tg
