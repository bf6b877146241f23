// The showrooms: browsing with the −1 marker, buying, selecting, the keys the two showrooms share,
// and the main menu scene on a fresh install.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FlowWorld.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flow/SavedProgress.h"
#include "flow/ShowroomSwitch.h"
#include "flow/VehicleRoster.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"

namespace tg::testing {
namespace {

using Showroom = FlowWorld;

// Counts the recorded lines equal to the whole text; a line that merely contains it does not
// count.
int Lines(const LogRecorder& log, const std::string& text) {
    int n = 0;
    for (const auto& [level, line] : log.lines) n += line == text;
    return n;
}

// Vehicle 0 is shown without the buy panel although the store does not mark it as owned yet.
// Select_Car is what writes the ownership.
TEST_F(Showroom, FreshInstallShowsVehicleZeroWithoutBuyPanel) {
    auto* s = MakeShowroom<Car_Select>({0, 100, 200, 300});
    EXPECT_EQ(Shown(), std::vector<int>{0});
    EXPECT_EQ(s->car_index, 0);
    EXPECT_FALSE(buyPanel->activeSelf());
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle0"), 0) << "owned only once selected";
    s->Select_Car();
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle0"), 1);
    EXPECT_EQ(Prefs::GetInt("Current_Car"), 0);
}

TEST_F(Showroom, BrowsingThroughTheLastVehicleAndBack) {
    auto* s = MakeShowroom<Car_Select>({0, 100, 200, 300});
    // Recording starts after the showroom is built, so the count below covers the browsing alone.
    LogRecorder log;
    s->Next_Vehicle();
    s->Next_Vehicle();
    EXPECT_EQ(Shown(), std::vector<int>{2});
    EXPECT_TRUE(buyPanel->activeSelf()) << "vehicle 2 is for sale";
    EXPECT_FALSE(nextBtn->activeSelf());
    s->Next_Vehicle();
    EXPECT_EQ(Shown(), std::vector<int>{3});
    EXPECT_EQ(s->car_index, -1) << "the marker after the last vehicle";
    // The marker stands for the last vehicle, so -1 reads as 4 - 1 = 3. Code that needs the
    // vehicle on show must use this and not car_index.
    EXPECT_EQ(s->CurrentVehicle(), 3);
    EXPECT_EQ(Lines(log, "Index Number next3"), 2) << "logged after the addition and after the check";

    // Previous from the marker changes nothing on screen; the second shows N − 2.
    s->Pre_Vehicle();
    EXPECT_EQ(Shown(), std::vector<int>{3});
    EXPECT_EQ(s->car_index, 3);
    s->Pre_Vehicle();
    EXPECT_EQ(Shown(), std::vector<int>{2});

    // Next from the last vehicle shows vehicle 0 without the buy panel and hides the last.
    s->Next_Vehicle();
    // The first press reaches vehicle 3 and sets the marker again; the second goes on from -1 to
    // 0, which is why no vehicle is skipped.
    s->Next_Vehicle();
    EXPECT_EQ(Shown(), std::vector<int>{0});
    EXPECT_EQ(s->car_index, 0);
    EXPECT_FALSE(buyPanel->activeSelf());
    EXPECT_TRUE(nextBtn->activeSelf());
    // Previous from vehicle 0 goes round to the last.
    s->Pre_Vehicle();
    EXPECT_EQ(Shown(), std::vector<int>{3});
    // Going backwards reaches the last vehicle with its real index 3, not the marker, so the same
    // picture can stand for two values of car_index.
    EXPECT_EQ(s->car_index, 3);
}

// A balance and what one attempt at a vehicle priced 250 makes of it.
struct Purchase {
    const char* name;
    int balance;
    bool bought;
    int balanceAfter;
};

class Buying : public FlowWorld, public ::testing::WithParamInterface<Purchase> {};

// The vehicle is bought while car_index is -1, so Buy_Vehicle has to turn the marker into vehicle
// 2 before it looks up the price and writes the ownership. A purchase also selects the vehicle and
// swaps the buy panel for the next button; a refusal leaves all of that as it was.
TEST_P(Buying, NeedsTheWholePrice) {
    const Purchase p = GetParam();
    Prefs::SetInt("Total_Coin", p.balance);
    auto* s = MakeShowroom<Car_Select>({0, 100, 250});
    s->Next_Vehicle();
    s->Next_Vehicle();   // the last vehicle, index −1
    s->Buy_Vehicle();
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), p.balanceAfter);
    EXPECT_EQ(SavedProgress::IsOwned(2), p.bought);
    EXPECT_EQ(Prefs::GetInt("Current_Car"), p.bought ? 2 : 0);
    EXPECT_EQ(buyPanel->activeSelf(), !p.bought);
    EXPECT_EQ(nextBtn->activeSelf(), p.bought);
}

// A balance equal to the price is enough: 250 - 250 leaves 0, and 1000 - 250 leaves 750. A refused
// purchase takes nothing, so 249 stays 249.
INSTANTIATE_TEST_SUITE_P(Showroom, Buying,
                         ::testing::Values(Purchase{"exactly_the_price", 250, true, 0},
                                           Purchase{"one_coin_short", 249, false, 249},
                                           Purchase{"more_than_enough", 1000, true, 750},
                                           Purchase{"nothing", 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ownership is stored per vehicle number for both showrooms, while each has its own selection key.
// The money shows it: 500 - 200 for bike 2 - 100 for car 1 leaves 200, with nothing paid for car
// 2.
TEST_F(Showroom, BikeAndCarShowroomsShareOwnershipButNotSelection) {
    Prefs::SetInt("Total_Coin", 500);
    auto* bikes = MakeShowroom<Bike_Select>({0, 100, 200});
    LogRecorder log;
    // One step back from vehicle 0 goes round to vehicle 2, while the logged number is still 0.
    bikes->Pre_Vehicle();
    EXPECT_EQ(Lines(log, "Pre_index0"), 1);
    bikes->Buy_Vehicle();   // vehicle 2
    EXPECT_EQ(Prefs::GetInt("Current_Bike"), 2);
    EXPECT_EQ(Prefs::GetInt("Current_Car"), 0);
    auto* cars = MakeShowroom<Car_Select>({0, 100, 200});
    cars->Next_Vehicle();
    cars->Next_Vehicle();
    EXPECT_FALSE(buyPanel->activeSelf()) << "car 2 is the bike bought: owned";
    cars->Pre_Vehicle();    // from the marker: only the index changes
    cars->Pre_Vehicle();
    cars->Buy_Vehicle();    // vehicle 1
    EXPECT_TRUE(SavedProgress::IsOwned(1));
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 200);
}

TEST_F(Showroom, BikeShowroomShowsRatingsFromTheStartAndAsNumbers) {
    GameObject* holder = GameObject::Create("Labels");
    auto* bar = holder->AddComponent<Image>();
    auto* label = GameObject::Create("A", &holder->transform())->AddComponent<Text>();
    // The saved selection is set before the rig becomes active, so the showroom opens on bike 2
    // and shows its ratings without any browsing.
    Prefs::SetInt("Current_Bike", 2);
    GameObject* rig = GameObject::Create("BikeRig");
    // Kept inactive until the list and the labels are filled in, so the component does not start
    // with an empty list.
    rig->SetActive(false);
    auto* s = rig->AddComponent<Bike_Select>();
    for (int i = 0; i < 3; ++i) {
        BikePrefab p;
        p.vehicle = Ref<GameObject>(GameObject::Create("Bike_" + std::to_string(i)));
        p.vehicle->SetActive(false);
        // Gives each bike its own number, so 22 can only come from bike 2. The bar takes it as a
        // share of 100, hence 0.22.
        p.speed = 20 + i;
        s->Bike_prefabs.push_back(p);
    }
    s->spec_speed = Ref<Image>(bar);
    s->a = Ref<Text>(label);
    rig->SetActive(true);
    engine->Frame(1.0f / 60.0f);
    EXPECT_TRUE(s->Bike_prefabs[2].vehicle->activeSelf());
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.22f);
    EXPECT_EQ(label->text, "22");
}

// The key is the prefix followed by the player's number counted from 0, so two players never write
// to the same key.
TEST_F(Showroom, CameraViewsAreRememberedPerPlayer) {
    Prefs::SetInt(SavedKeys::CameraIndexKey(0), 2);
    Prefs::SetInt(SavedKeys::CameraIndexKey(1), 1);
    EXPECT_EQ(Prefs::GetInt("CameraIndex0"), 2);
    EXPECT_EQ(Prefs::GetInt("CameraIndex1"), 1);
    EXPECT_EQ(SavedKeys::PurchasedVehicleKey(3), "PrchasedVehicle3");
}

TEST_F(Showroom, TurntableIdlesAtATenthOfADegreePerFrame) {
    auto* s = MakeShowroom<Car_Select>({0});
    GameObject* root = GameObject::Create("Root");
    // With the root at the origin, the length of the camera rig's position is its distance from
    // the root, which the last check relies on.
    root->transform().SetPosition({0, 0, 0});
    s->vehicleRoot = Ref<Transform>(&root->transform());
    s->transform().SetPosition({0, 0, -5});
    // Five seconds of frames: a small error in the radius at each step would add up and exceed the
    // tolerance.
    for (int i = 0; i < 300; ++i) engine->Frame(1.0f / 60.0f);
    EXPECT_NEAR(s->x, 0.1f, 1e-3f);
    EXPECT_NEAR(s->transform().position().Magnitude(), 5.0f, 1e-3f) << "orbits the root";
}

// The menu scene as it ships, from an empty store.
TEST_F(Showroom, MenuSceneOnAFreshInstall) {
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("menu", &error)) << error;
    engine->Frame(1.0f / 60.0f);
    auto* cars = GameObject::Find("CarRig")->GetComponent<Car_Select>();
    ASSERT_NE(cars, nullptr);
    VehicleRoster* roster = VehicleRoster::Get();
    ASSERT_NE(roster, nullptr);
    ASSERT_EQ(cars->Count(), roster->Count()) << "the showroom lists the roster";
    EXPECT_EQ(cars->ShownVehicle(), 0);
    EXPECT_FALSE(Obj("Canvas", "Mainmenu/Buy_Panel")->activeSelf());
    EXPECT_TRUE(Obj("Canvas", "Mainmenu/Next_btn")->activeSelf());
    EXPECT_EQ(Obj("Canvas", "Mainmenu/Balance")->GetComponent<Text>()->text, "0");
    for (int i = 1; i < roster->Count(); ++i)
        EXPECT_GT(roster->At(i)->Price, roster->At(i - 1)->Price) << "prices rise through the list";

    // Browsing to vehicle 2 shows its price; buying with nothing changes nothing.
    auto* sw = GameObject::Find("Canvas")->GetComponent<ShowroomSwitch>();
    sw->Next();
    sw->Next();
    EXPECT_EQ(cars->ShownVehicle(), 2);
    EXPECT_TRUE(Obj("Canvas", "Mainmenu/Buy_Panel")->activeSelf());
    EXPECT_EQ(Obj("Canvas", "Mainmenu/Buy_Panel/Price")->GetComponent<Text>()->text,
              std::to_string(roster->At(2)->Price));
    // The store is empty, so the balance of 0 cannot cover the price and the purchase is refused.
    sw->Buy();
    EXPECT_FALSE(SavedProgress::IsOwned(2));

    // The bike showroom browses the same index space.
    sw->ShowBikes();
    engine->Frame(1.0f / 60.0f);
    auto* bikes = GameObject::Find("BikeRig")->GetComponent<Bike_Select>();
    ASSERT_NE(bikes, nullptr);
    EXPECT_EQ(bikes->Count(), roster->Count());
    int shown = 0;
    // Both rigs show the same objects under one root, so a rig that failed to hide its vehicle
    // would make the sum 2.
    for (int i = 0; i < roster->Count(); ++i) shown += Obj("Turntable", "VehicleRoot/Showroom_" + std::to_string(i))->activeSelf();
    EXPECT_EQ(shown, 1) << "the car rig hid its vehicle, the bike rig shows its own";
    sw->ShowCars();
    engine->Frame(1.0f / 60.0f);
    // The car showroom keeps its place while the bikes are on show.
    EXPECT_EQ(cars->ShownVehicle(), 2);
}

// A damaged store is moved aside at start; the menu says so once.
TEST_F(Showroom, MenuShowsTheStoreNoticeOnce) {
    // The process number keeps test processes that run side by side out of each other's directory.
    const std::string dir = ::testing::TempDir() + "/tg_flow_notice_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of the statement, so the whole file is on disk before
    // it is opened as a database. 3000 equal bytes make no valid one.
    std::ofstream(dir + "/progress.db") << std::string(3000, '\x5a');
    // Opening comes before the scene load, because the notice has to be waiting when the menu
    // starts.
    Prefs::OpenDatabase(dir + "/progress.db");
    ASSERT_FALSE(Prefs::Notice().empty());
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("menu", &error)) << error;
    engine->Frame(1.0f / 60.0f);
    const std::string shown = Obj("Canvas", "StoreNotice")->GetComponent<Text>()->text;
    EXPECT_NE(shown.find("corrupt"), std::string::npos) << shown;
    EXPECT_TRUE(Prefs::Notice().empty()) << "shown once: a later scene does not repeat it";
    // Leaves the database before its directory is deleted.
    Prefs::UseMemory();
    std::filesystem::remove_all(dir);
}

// Level 1 lists its cars in the roster's order: the saved index picks the vehicle the player
// chose in the showroom.
TEST_F(Showroom, LevelOneCarsFollowTheRoster) {
    VehicleRoster* roster = VehicleRoster::Get();
    ASSERT_NE(roster, nullptr);
    for (int chosen : {0, 4, 6}) {
        SCOPED_TRACE(chosen);
        // Saved before the load, as the level picks the player's car when it starts.
        Prefs::SetInt("Current_Car", chosen);
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow(SceneManager::SceneNameAt(1), &error)) << error;
        engine->Frame(1.0f / 60.0f);
        GameController* gc = GameController::Instance();
        ASSERT_NE(gc, nullptr);
        // The level may list more cars than the roster; the loop below compares just those that
        // the roster has.
        ASSERT_GE(static_cast<int>(gc->AllCars.size()), roster->Count());
        for (int i = 0; i < roster->Count(); ++i)
            EXPECT_EQ(gc->AllCars[i]->VehicleName, roster->At(i)->Template->GetComponent<CarController>()->VehicleName) << i;
        ASSERT_NE(gc->PlayerCar1.Get(), nullptr);
        // Compares addresses, not names: the player's car must be the very object in the list.
        EXPECT_EQ(gc->PlayerCar1.Get(), gc->AllCars[chosen].Get());
    }
}

} // namespace
} // namespace tg::testing
