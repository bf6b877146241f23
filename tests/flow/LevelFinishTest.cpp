// Playing samples/gate through: the finish contact and its timed sequence, the claim offer, the
// ways out of a level (replay, next level, home, skip) and the game-over panel raised by a hazard.

#include <gtest/gtest.h>

#include "LevelFlowWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "flow/Hazards.h"
#include "flow/LevelFlow.h"
#include "flow/LevelScenery.h"
#include "flow/MenuNavigator.h"
#include "flow/SavedProgress.h"

namespace tg::testing {
namespace {

// ---- the claim offer's ownership walk, in the store alone --------------------------------------
struct Offer {
    const char* name;
    // Number of claimable vehicles; their indices run from 0 to L - 1.
    int L;
    std::vector<int> owned;   // vehicles whose "PrchasedVehicle" key is 1
    // The "Current_Car" key before the walk. It matters to the result: with the last vehicle
    // selected the offer goes back to 0.
    int currentCar;
    int counterBefore;        // Unlocked_car_counter carried from an earlier offer
    int offered;              // j
    int claimedCar;           // "Current_Car" after the claim
    // Read between the walk and the claim, so the claimed vehicle appears here only if it was
    // owned already.
    std::vector<int> ownedAfterWalk;
};

class ClaimOffer : public EngineWorld, public ::testing::WithParamInterface<Offer> {};

// Runs the offer in its two halves, the walk that picks a vehicle and the claim that writes it, on
// a store seeded from the case. No engine is started.
TEST_P(ClaimOffer, OffersAndClaims) {
    const Offer o = GetParam();
    Prefs::UseMemory();
    for (int v : o.owned) Prefs::SetInt(SavedKeys::PurchasedVehicleKey(v), 1);
    Prefs::SetInt(SavedKeys::CurrentCar, o.currentCar);
    int counter = o.counterBefore;
    const int j = LevelFlow::WalkClaimOffer(o.L, counter);
    EXPECT_EQ(j, o.offered);
    std::vector<int> owned;
    // Ownership is collected before the claim is written because the walk itself may clear keys:
    // with all four of {0, 1, 2, 3} owned, only {0} is left.
    for (int v = 0; v < o.L; ++v)
        if (SavedProgress::IsOwned(v)) owned.push_back(v);
    EXPECT_EQ(owned, o.ownedAfterWalk);
    LevelFlow::WriteClaim(j, o.L);
    EXPECT_EQ(Prefs::GetInt(SavedKeys::CurrentCar), o.claimedCar);
    // With L = 0 nothing is written and the current car stays 5, a vehicle nobody owns, so the
    // ownership check would not hold.
    if (o.L > 0) {
        EXPECT_TRUE(SavedProgress::IsOwned(o.claimedCar));
    }
    Prefs::UseMemory();
}

// The last rows are the edges. With four owned vehicles and a counter of 0, the walk clears 1 to 3
// and offers 3. With the counter carried in at 4 it clears nothing and returns 4, one past the
// last index, and the claim then settles on vehicle 3.
INSTANTIATE_TEST_SUITE_P(
    Walk, ClaimOffer,
    ::testing::Values(
        Offer{"fresh_install_offers_vehicle_0_whose_key_reads_0", 8, {}, 0, 0, 0, 0, {}},
        Offer{"vehicle_0_owned_offers_vehicle_1", 8, {0}, 0, 0, 1, 1, {0}},
        Offer{"first_not_owned_is_offered", 8, {0, 1, 2, 4}, 2, 0, 3, 3, {0, 1, 2, 4}},
        Offer{"last_vehicle_selected_offers_vehicle_0", 8, {0, 7}, 7, 0, 0, 0, {0, 7}},
        Offer{"one_vehicle_owned_and_selected_offers_it", 1, {0}, 0, 0, 0, 0, {0}},
        Offer{"all_owned_clears_1_to_L_minus_1_and_offers_the_last", 4, {0, 1, 2, 3}, 1, 0, 3, 3, {0}},
        Offer{"a_second_offer_counts_on_top_and_finds_none", 4, {0, 1, 2, 3}, 1, 4, 4, 3, {0, 1, 2, 3}},
        Offer{"no_claimable_vehicles_writes_nothing", 0, {}, 5, 0, 0, 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the exit table. Both active and loads are build indices: 0 is the menu, 1 to 10 are
// the levels, and -1 stands for a scene that has no index.
struct Target {
    const char* name;
    LevelExit exit;
    int active;
    int loads;
};

class ExitTarget : public ::testing::TestWithParam<Target> {};

// The target is a plain function of the exit and the active index, so it is checked without
// loading any scene.
TEST_P(ExitTarget, Loads) { EXPECT_EQ(LevelFlow::TargetOf(GetParam().exit, GetParam().active), GetParam().loads); }

// Next adds one up to level 9; from 10 on, and from -1, it goes to level 1. Reload gives back the
// index it was passed, even one past the levels, and Home gives 0.
INSTANTIATE_TEST_SUITE_P(Levels, ExitTarget,
                         ::testing::Values(Target{"next_after_level_1", LevelExit::Next, 1, 2},
                                           Target{"next_after_level_9", LevelExit::Next, 9, 10},
                                           Target{"next_after_level_10_is_level_1", LevelExit::Next, 10, 1},
                                           Target{"next_after_a_sample_past_the_levels", LevelExit::Next, 11, 1},
                                           Target{"next_after_a_scene_outside_the_build", LevelExit::Next, -1, 1},
                                           Target{"reload", LevelExit::Reload, 11, 11},
                                           Target{"home", LevelExit::Home, 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the finish -------------------------------------------------------------------------------------
using LevelFinish = LevelFlowWorld;

TEST_F(LevelFinish, TheCarReachesTheGateProgressComesFirstThenTheTimedSequence) {
    PlaceCar(0, 270);
    drive.acceleration = 1;
    engine->Frame(0.02f);
    On_trigger_collision* gate = Gate();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(Rain_Snow::car_count, 8) << "the weather looks for the rigs of the level's eight vehicles";
    EXPECT_FALSE(Shown("FlowUI/Race_info_panel"));
    // Slightly more than the 0.5 s delay, so the frame that crosses it has run.
    Run(0.52f);
    EXPECT_TRUE(Shown("FlowUI/Race_info_panel")) << "the information panel 0.5 s after the start";

    ASSERT_TRUE(RunUntil([&] { return gate->Finished(); }, 8)) << "the car never reached the gate";
    EXPECT_EQ(Key("Current_Level_number"), 1);
    // The key holds the build index plus one: 21 + 1 = 22.
    EXPECT_EQ(Key("Level_index_number"), 22) << "samples/gate is build index 21";
    EXPECT_FALSE(Shown("FlowUI/Complete_Panel")) << "progress is written before any panel opens";
    EXPECT_EQ(AdsController::adcounter, 0);
    EXPECT_TRUE(Shown("FinishFX/Particle_5"));
    EXPECT_TRUE(Shown("FinishFX/Claps_sound"));
    EXPECT_FALSE(Shown("PlayerController_Car_0/GamePanelUI"));

    // A pause holds the sequence where it stands.
    Time::SetTimeScale(0);
    // Three seconds would be enough for the finish camera, due after 1 s, if the sequence ran on
    // real time instead of game time.
    Run(3);
    EXPECT_FALSE(Shown("After_Finish_camera"));
    Time::SetTimeScale(1);

    // Game time stood still during the pause, so this is still the moment of contact to within a
    // frame, which the 0.03 s tolerance below allows for.
    const double t0 = Time::Internal_TimeD();
    // Waits until the object shows and returns the game time since contact. Calls must follow the
    // order in which the objects appear, since one that is already up would report the current
    // time and not its own.
    auto at = [&](const std::string& path) {
        EXPECT_TRUE(RunUntil([&] { return Shown(path); }, 4)) << path;
        return Time::Internal_TimeD() - t0;
    };
    EXPECT_NEAR(at("After_Finish_camera"), 1.0, 0.03);
    EXPECT_EQ(AdsController::adcounter, 1) << "an interstitial with the finish camera";
    EXPECT_TRUE(Shown("FinishFX/Particle_1"));
    // The times all count from the contact, not from the step before: the picture comes 0.5 s
    // after the camera and the coin panel 1 s after the picture.
    EXPECT_NEAR(at("FlowUI/Complete_Panel/Victory_Img"), 1.5, 0.03);
    EXPECT_NEAR(at("FlowUI/Complete_Panel/Coin_panel"), 2.5, 0.03);
    EXPECT_FALSE(Shown("FlowUI/Complete_Panel/Victory_Img"));
    EXPECT_FALSE(Shown("FinishFX/Particle_1"));

    CarController* car = GameController::Instance()->PlayerCar1.Get();
    ASSERT_NE(car, nullptr);
    // The test never releases the throttle it set at the start, so the car slows only because the
    // finish takes it out of the player's hands.
    EXPECT_LT(car->CurrentSpeed(), 2.0f) << "the finished car is let go and stops past the line";
    // Touching the gate again changes nothing; any other body touching it is removed.
    gate->OnContact(car->gameObject());
    EXPECT_EQ(Key("Current_Level_number"), 1);
    GameObject* stray = GameObject::Create("Stray");
    gate->OnContact(*stray);
    engine->Frame(0.02f);
    EXPECT_EQ(GameObject::Find("Stray"), nullptr);
    EXPECT_EQ(Key("Current_Level_number"), 1);
}

TEST_F(LevelFinish, AnotherVehicleAtTheGateIsRemovedAndTheLevelGoesOn) {
    engine->Frame(0.02f);
    // A copy of the player's own car, set down short of the gate and sent at it at 20 m/s. The new
    // name lets the lookup tell it from Car_0, and the replaced tag keeps it from passing for the
    // player.
    GameObject* other = Instantiate(*Obj("Car_0"), Vector3{0, 0.5f, 290}, Quaternion::Identity());
    other->SetName("Intruder");
    other->SetTag("Untagged");
    other->SetActive(true);
    other->GetComponent<Rigidbody>()->SetVelocity({0, 0, 20});
    ASSERT_TRUE(RunUntil([] { return GameObject::Find("Intruder") == nullptr; }, 3));
    EXPECT_FALSE(Gate()->Finished());
    EXPECT_EQ(Key("Current_Level_number"), 0);
}

TEST_F(LevelFinish, TheClaimOfferGivesTheFirstVehicleNotOwnedAndTheNextLevelStartsWithIt) {
    Prefs::SetInt("PrchasedVehicle0", 1);   // the showroom's select of vehicle 0
    engine->Frame(0.02f);
    On_trigger_collision* gate = Gate();
    // The contact is reported by hand, which spares the drive to the gate; the sequence after it
    // is the same.
    gate->OnContact(*Obj("Car_0"));
    Run(2.6f);
    ASSERT_TRUE(Shown("FlowUI/Complete_Panel/Coin_panel"));
    gate->Call_Claim_cars();
    // 1.9 s and then 0.2 s more bracket the 2 s delay, so an offer that came too early fails as
    // surely as one that never came.
    Run(1.9f);
    EXPECT_FALSE(Shown("FlowUI/Car_Claim_panel")) << "the offer comes 2 s after the button";
    Run(0.2f);
    ASSERT_TRUE(Shown("FlowUI/Car_Claim_panel"));
    EXPECT_FALSE(Shown("FlowUI/Complete_Panel/Coin_panel"));
    EXPECT_TRUE(Shown("After_Finish_camera_2"));
    ASSERT_NE(gate->OfferedVehicle(), nullptr);
    EXPECT_EQ(gate->OfferedVehicle()->GetComponent<CarController>()->VehicleName, "Coupe");
    EXPECT_EQ(Obj("FlowUI/Car_Claim_panel/VehicleName")->GetComponent<Text>()->text, "Coupe");

    // The finish camera has already counted one interstitial; starting again from 0 isolates the
    // one due to the claim.
    AdsController::adcounter = 0;
    gate->Claim_car();
    EXPECT_EQ(AdsController::adcounter, 1);
    EXPECT_EQ(Key("Current_Car"), 1);
    EXPECT_EQ(Key("PrchasedVehicle1"), 1);
    EXPECT_TRUE(Shown("FlowUI/Car_Unlocked_panel"));
    ASSERT_TRUE(RunUntil([] { return ActiveScene() == "levels/level_01"; }, 4)) << "level 1 follows a scene past the levels";
    engine->Frame(0.02f);
    EXPECT_EQ(GameController::Instance()->PlayerCar1->gameObject().Name(), "Car_1");
}

// ---- the ways out, from the finish and from the game-over panel ----------------------------------
struct Exit {
    const char* name;
    // Chooses the screen the button is pressed on: the game-over panel, or the coin panel after a
    // finish.
    bool fromGameOver;
    // Takes both components so that one table serves both screens; each lambda uses the one it
    // needs. They capture nothing, which is what lets them convert to a plain function pointer.
    void (*press)(On_trigger_collision&, gameover_script&);
    float seconds;        // game time before the load starts
    const char* scene;    // loaded afterwards
    int levelsDone;       // "Current_Level_number" afterwards
    int adcounter;
};

class LevelExits : public LevelFlowWorld, public ::testing::WithParamInterface<Exit> {};

TEST_P(LevelExits, LoadBehindTheLoadingScreen) {
    const Exit e = GetParam();
    engine->Frame(0.02f);
    On_trigger_collision* gate = Gate();
    gameover_script* over = GameOver();
    if (e.fromGameOver) {
        // Raises the same flag a hazard does; the panel opens on the next frame.
        gameover_script::gameover_panel_var = 1;
        engine->Frame(0.02f);
        ASSERT_TRUE(Shown("FlowUI/Gameover_panel"));
    } else {
        gate->OnContact(*Obj("Car_0"));
        // Past the 2.5 s at which the coin panel opens, so the finish sequence has nothing left to
        // add to the ad counter reset below.
        Run(2.6f);
        AdsController::adcounter = 0;
    }
    e.press(*gate, *over);
    EXPECT_EQ(Key("Current_Level_number"), e.levelsDone) << "written at the press";
    EXPECT_EQ(AdsController::adcounter, e.adcounter);
    // For 1.6 s the loading screen comes at 1.0 s, this stops at 1.05 s, and the load starts at
    // 1.6 s: the screen is up while the old scene is still active.
    Run(e.seconds - 0.55f);   // the loading screen is up; the load starts 0.6 s after it
    EXPECT_TRUE(Shown("FlowUI/LoadingScreen"));
    EXPECT_EQ(ActiveScene(), "samples/gate");
    // A replay loads the scene of the same name, so the name alone would not show it; a different
    // gate does. The old pointer is only compared here, never followed.
    ASSERT_TRUE(RunUntil([&] { return ActiveScene() != "samples/gate" || Gate() != gate; }, 2)) << "no load";
    EXPECT_EQ(ActiveScene(), e.scene);
}

// The finish rows expect one level done because the contact itself counted it. From the game-over
// panel only the skip counts a level; replay and home leave 0.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LevelExits,
    ::testing::Values(
        Exit{"finish_restart_replays", false, [](On_trigger_collision& g, gameover_script&) { g.Restart(); }, 1.6f,
             "samples/gate", 1, 1},
        Exit{"finish_lossit_goes_on", false, [](On_trigger_collision& g, gameover_script&) { g.LossIt(); }, 1.6f,
             "levels/level_01", 1, 0},
        Exit{"gameover_loose_replays", true, [](On_trigger_collision&, gameover_script& o) { o.Loose(); }, 1.1f,
             "samples/gate", 0, 0},
        Exit{"gameover_skip_counts_and_goes_on", true, [](On_trigger_collision&, gameover_script& o) { o.Skip(); },
             2.6f, "levels/level_01", 1, 0},
        Exit{"gameover_home", true, [](On_trigger_collision&, gameover_script& o) { o.Home(); }, 1.1f, "menu", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- game over -----------------------------------------------------------------------------------
using GameOverPanel = LevelFlowWorld;

TEST_F(GameOverPanel, DrivingIntoTheHazardOpensThePanelOnceAndClaimReplaysWithTheClaimedCar) {
    // With 0 and 1 owned, the first vehicle not owned is 2, the one claimed at the end.
    Prefs::SetInt("PrchasedVehicle0", 1);
    Prefs::SetInt("PrchasedVehicle1", 1);
    PlaceCar(9.5f, 132);
    drive.acceleration = 1;
    engine->Frame(0.02f);
    EXPECT_EQ(gameover_script::gameover_panel_var, 0);
    ASSERT_TRUE(RunUntil([] { return Shown("FlowUI/Gameover_panel"); }, 6)) << "the car never hit the hazard";
    EXPECT_TRUE(Shown("FlowUI/Gameover_panel/Wrecked_img"));
    EXPECT_FALSE(Shown("FlowUI/Gameover_panel/Failed_img"));
    // Opening the panel takes the flag back to 0, so one hit opens it once.
    EXPECT_EQ(gameover_script::gameover_panel_var, 0);
    EXPECT_FALSE(Shown("PlayerController_Car_0/GamePanelUI"));
    Run(2.02f);
    EXPECT_FALSE(Shown("FlowUI/Gameover_panel/Wrecked_img"));
    EXPECT_TRUE(Shown("FlowUI/Gameover_panel/Failed_img"));
    EXPECT_TRUE(Shown("After_Finish_camera"));

    // A second hazard, or one touched after the finish, opens nothing more.
    gameover_script::gameover_panel_var = 1;
    Gate()->OnContact(*Obj("Car_0"));
    engine->Frame(0.02f);
    EXPECT_FALSE(Shown("FlowUI/Gameover_panel/Wrecked_img"));

    gameover_script* over = GameOver();
    over->Retry();
    EXPECT_TRUE(Shown("FlowUI/Over_Claim_panel"));
    EXPECT_FALSE(Shown("FlowUI/Gameover_panel/Failed_img"));
    ASSERT_NE(over->OfferedVehicle(), nullptr);
    EXPECT_EQ(over->OfferedVehicle()->GetComponent<CarController>()->VehicleName, "AWD");
    AdsController::adcounter = 0;
    over->Claim_car();
    EXPECT_EQ(AdsController::adcounter, 1);
    EXPECT_EQ(Key("Current_Car"), 2);
    // The replay has the same scene name, so its start is recognised by the gate belonging to
    // another object. While there is no gate the wait ends too, and the frame after it lets the
    // new scene start.
    GameObject* oldGate = &Gate()->gameObject();
    ASSERT_TRUE(RunUntil([&] { return !Gate() || &Gate()->gameObject() != oldGate; }, 3));
    engine->Frame(0.02f);
    EXPECT_EQ(ActiveScene(), "samples/gate");
    EXPECT_EQ(GameController::Instance()->PlayerCar1->gameObject().Name(), "Car_2");
    EXPECT_FALSE(Shown("FlowUI/Gameover_panel")) << "the replay starts clean";
}

TEST_F(GameOverPanel, HazardsAndZonesActOnThePlayerOnlyOrOnEveryoneElse) {
    engine->Frame(0.02f);
    GameObject* player = Obj("Car_0");
    GameObject* other = GameObject::Create("Other");
    LogRecorder log;
    // The hazard logs a touch by anything, but only the player's vehicle raises the flag.
    GameObject::Find("Hazard")->GetComponent<gameover_1>()->OnContact(*other);
    EXPECT_TRUE(log.Contains("Collide"));
    EXPECT_EQ(gameover_script::gameover_panel_var, 0) << "only the player's vehicle raises the flag";

    auto* zone = GameObject::Find("ClearingZone")->GetComponent<Ai_destroy>();
    // The zone works the other way round from the hazard: the player passes and everything else is
    // removed.
    zone->OnContact(*player);
    zone->OnContact(*other);
    engine->Frame(0.02f);
    EXPECT_NE(GameObject::Find("Car_0"), nullptr);
    EXPECT_EQ(GameObject::Find("Other"), nullptr);

    GameObject* box = GameObject::Create("Bouncer");
    // A quarter turn about the vertical points the box's forward from +z to +x, so a push
    // backwards shows as negative x.
    box->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto* rb = box->AddComponent<Rigidbody>();
    // Gravity would take about 0.2 m/s off the upward speed in one 0.02 s frame, more than the
    // 0.05 tolerance below.
    rb->SetUseGravity(false);
    auto* bouncer = box->AddComponent<Collide_with_Player>();
    GameObject* stranger = GameObject::Create("Stranger");
    // The stranger goes first, while the box is at rest, so any push it gave would be seen.
    bouncer->OnContact(*stranger);
    engine->Frame(0.02f);
    EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);
    bouncer->OnContact(*player);
    engine->Frame(0.02f);
    const Vector3 v = rb->velocity();
    EXPECT_NEAR(v.x, -4, 0.05f) << "4 m/s back along its own forward (east)";
    EXPECT_NEAR(v.y, 2, 0.05f);
}

// Every screen's buttons answer the keyboard and the gamepad (the mouse and fingers: PauseSettingsTest).
TEST_F(LevelFinish, TheScreensAnswerTheKeyboardAndTheGamepad) {
    Prefs::SetInt("PrchasedVehicle0", 1);
    engine->Frame(0.02f);
    Gate()->OnContact(*Obj("Car_0"));
    Run(2.6f);
    ASSERT_TRUE(Shown("FlowUI/Complete_Panel/Coin_panel"));
    PressPad(GamepadButton::A);   // CLAIM A CAR has the focus
    // Past the 2 s between the claim button and the offer.
    Run(2.1f);
    ASSERT_TRUE(Shown("FlowUI/Car_Claim_panel"));
    PressKey(KeyCode::Return);    // CLAIM IT
    EXPECT_EQ(Key("Current_Car"), 1);
    EXPECT_TRUE(Shown("FlowUI/Car_Unlocked_panel"));
}

TEST_F(GameOverPanel, TheArrowsReachEveryButton) {
    engine->Frame(0.02f);
    gameover_script::gameover_panel_var = 1;
    Run(2.1f);
    ASSERT_TRUE(Shown("FlowUI/Gameover_panel/Failed_img"));
    // One more frame after the buttons appear, so the navigator has had a chance to move the focus
    // to them.
    engine->Frame(0.02f);
    // The panel came up with its wrecked picture and no button; once the buttons show, the focus
    // is on the plain retry, not on the first button in the top-left corner.
    Button* focused = Obj("FlowUI")->GetComponent<MenuNavigator>()->Focused();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->gameObject().Name(), "Replay");
    PressKey(KeyCode::DownArrow);   // from RETRY down to HOME
    PressKey(KeyCode::LeftArrow);   // SKIP LEVEL
    PressPad(GamepadButton::A);
    EXPECT_EQ(Key("Current_Level_number"), 1) << "the skip counted";
}

} // namespace
} // namespace tg::testing
