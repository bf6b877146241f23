#pragma once
// The main menu's showrooms: one vehicle at a time on a turntable, the view slowly orbiting it and
// spun by a drag; next and previous browse the list; a vehicle not owned shows its price and the
// buy panel instead of the button that goes on to level selection. `Car_Select` and `Bike_Select`
// share everything here and differ in the selection key ("Current_Car" / "Current_Bike"), the
// field names, and the few points their own headers list.
//
// The current index runs 0 … N − 1, or −1: after Next reaches the last vehicle the index becomes
// −1 while the last vehicle stays on show, so that the following Next goes to vehicle 0. Every
// operation that reads the current vehicle (buy, select, ratings) then reads vehicle N − 1.
//
// A showroom whose vehicle list is empty in the scene fills it from the roster (VehicleRoster):
// one display model per roster vehicle, made under `vehicleRoot` and hidden, in roster order, so
// the list index is the vehicle index. A filled showroom browses only the vehicles of its own kind
// (cars or bikes): each Next or Previous repeats the step until one of them is on show.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "flow/VehicleRoster.h"

namespace tg {

class Image;
class Text;
class Transform;

// What a showroom keeps of one vehicle (the scene records CarPrefab and BikePrefab name the same
// values differently).
struct ShowroomVehicle {
    Ref<GameObject> vehicle;   // the model on the turntable
    int price = 0;             // coins
    int speed = 0, brake = 0, engine = 0, nitro = 0;   // ratings 0 … 100
};

class VehicleShowroom : public Behaviour {
public:
    // Designer-set (names of the car showroom; Bike_Select reflects its own).
    Ref<Text> Total_Coin;               // balance label
    Ref<GameObject> Buy_Panel;          // price and buy button, for a vehicle not owned
    Ref<GameObject> Next_btn;           // goes on with the current vehicle; owned vehicles only
    Ref<GameObject> Mainmenu;           // main menu panel
    Ref<GameObject> Level_selection_panel;
    float cameraRotateSpeed = 5;        // turntable speed factor
    Ref<Transform> vehicleRoot;         // the point the view orbits
    Ref<Text> vehicle_cost;             // price of the current vehicle
    Ref<Image> spec_speed, spec_break, spec_engine, spec_nitro;   // rating bars (fill amount)
    Ref<Text> vehicle_name;             // name of the vehicle on show (filled showrooms)

    // State.
    float x = 0;                        // orbit step, degrees per frame

    virtual int Count() const = 0;
    // Index as the showroom keeps it: 0 … N − 1, or −1 (the last vehicle after Next).
    virtual int Index() const = 0;
    // The vehicle the operations read: the index, or N − 1 while it is −1.
    int CurrentVehicle() const;
    // The vehicle whose model is on the turntable now (−1 when none).
    int ShownVehicle() const;

    void Next_Vehicle();
    void Pre_Vehicle();
    void Specification();
    void Buy_Vehicle();
    void Free_coins() {}                // does nothing
    void Quit_Game();
    // Main menu panel ↔ level selection panel.
    void ShowLevelSelection();
    void ShowMainMenu();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual ShowroomVehicle Entry(int index) const = 0;
    virtual void SetIndex(int index) = 0;
    virtual const char* SelectionKey() const = 0;
    virtual RosterKind Kind() const = 0;
    // Makes one record per roster vehicle (the list was empty).
    virtual void FillFrom(const std::vector<ShowroomVehicle>& vehicles) = 0;
    virtual bool ShowsRatingsAtStart() const = 0;
    virtual void LogNext(int index) const { (void)index; }
    virtual void LogPrevious(int index) const { (void)index; }
    virtual void WriteRatingNumbers(const ShowroomVehicle& v) { (void)v; }

    // Select: the selection key := index; vehicle 0 becomes owned when selected.
    void SelectCurrent();

private:
    void NextStep();
    void PreviousStep();
    void UpdateBuyPanel(int index);
    void ShowModel(int index, bool shown);
    bool OfOwnKind(int index) const;
    void RefreshName();
    std::vector<RosterKind> m_Kinds;    // per vehicle, for a showroom filled from the roster
    bool m_MouseDragging = false;
    Vector2 m_LastMouse;                // px
};

// The car showroom ("Current_Car").
struct CarPrefab : ShowroomVehicle {
    void Reflect(Reflector& r);
};

class Car_Select final : public VehicleShowroom {
    TG_COMPONENT(Car_Select)
public:
    std::vector<CarPrefab> Car_prefabs;
    int car_index = 0;

    int Count() const override { return static_cast<int>(Car_prefabs.size()); }
    int Index() const override { return car_index; }
    void Select_Car() { SelectCurrent(); }
    void Next_Scene() { ShowLevelSelection(); }
    void Back_menu() { ShowMainMenu(); }
    void More_Games();       // the store page (settings)
    void Privacy_policy();   // the privacy policy page (settings)
    void Reflect(Reflector& r) override;

protected:
    ShowroomVehicle Entry(int index) const override;
    void SetIndex(int index) override { car_index = index; }
    const char* SelectionKey() const override;
    RosterKind Kind() const override { return RosterKind::Car; }
    void FillFrom(const std::vector<ShowroomVehicle>& vehicles) override;
    bool ShowsRatingsAtStart() const override { return false; }
    void LogNext(int index) const override;
};

// The bike showroom ("Current_Bike"): shows its ratings before the first frame and as numbers.
struct BikePrefab : ShowroomVehicle {
    void Reflect(Reflector& r);
};

class Bike_Select final : public VehicleShowroom {
    TG_COMPONENT(Bike_Select)
public:
    std::vector<BikePrefab> Bike_prefabs;
    int bike_index = 0;
    Ref<Text> a, b, c, d;    // the four ratings as numbers

    int Count() const override { return static_cast<int>(Bike_prefabs.size()); }
    int Index() const override { return bike_index; }
    void Select_Bike();
    void Start_levels() { ShowLevelSelection(); }
    void Back_to_mainmenu() { ShowMainMenu(); }
    void Reflect(Reflector& r) override;

protected:
    ShowroomVehicle Entry(int index) const override;
    void SetIndex(int index) override { bike_index = index; }
    const char* SelectionKey() const override;
    RosterKind Kind() const override { return RosterKind::Bike; }
    void FillFrom(const std::vector<ShowroomVehicle>& vehicles) override;
    bool ShowsRatingsAtStart() const override { return true; }
    void LogPrevious(int index) const override;
    void WriteRatingNumbers(const ShowroomVehicle& v) override;
};

} // namespace tg
