#pragma once
// Switches the main menu between the car and the bike showroom: each showroom sits on its own view
// rig (with its camera), and only one rig is active. The tab of the showroom on show is tinted.
//
// The menu's shared controls (arrows, buy, select, back) call the showroom on show through the
// switch's operations, so one set of buttons serves both showrooms.
//
// Levels take the player's vehicle from "Current_Car" (the vehicle index); the bike showroom
// selects into "Current_Bike". `Ride_Bike`, bound after the bike showroom's select, makes the
// selected bike the vehicle the levels start with ("Current_Car" := "Current_Bike").

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"

namespace tg {

class Button;
class VehicleShowroom;

class ShowroomSwitch : public Behaviour {
    TG_COMPONENT(ShowroomSwitch)
public:
    Ref<GameObject> CarRig;
    Ref<GameObject> BikeRig;
    Ref<Button> CarsTab;
    Ref<Button> BikesTab;
    Color onColor{1.0f, 0.78f, 0.25f, 1};
    Color offColor{0.55f, 0.58f, 0.65f, 1};
    std::vector<Ref<GameObject>> BikeOnly;   // shown only with the bike showroom (its rating numbers)

    void ShowCars();
    void ShowBikes();
    void Ride_Bike();
    bool ShowingBikes() const;
    // The showroom on show (null when neither rig is active).
    VehicleShowroom* Active() const;

    // Browse and refresh the rating bars; buy; select the vehicle (a bike also becomes the
    // vehicle the levels start with) and go on to level selection; back to the main panel.
    void Next();
    void Previous();
    void Buy();
    void Select_And_Play();
    void Back();

    void Start() override;
    void Reflect(Reflector& r) override;

private:
    void Tint();
};

} // namespace tg
