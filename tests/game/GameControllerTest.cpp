/*
 * Builds small scenes as JSON text, runs them frame by frame and checks which car the game
 * controller gives the player, which cars it parks, and how reset, car switching, time scale,
 * debug keys and the phone buttons change that. A test that needs a saved car index writes it to
 * Prefs, then loads the scene, then runs a frame, because the choice is made during start-up; only
 * after that are the controller's lists and player rig read. The tests with a table of rows run
 * the same steps once for each row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "game/PlayerController.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundDetection.h"

namespace tg::testing {
namespace {

// Types alternate and the cars stand 5 apart along x: Cars(3) gives a Hatch at 0, a Coupe at 5 and
// a Hatch at 10. The reset test relies on the second one being a Coupe.
std::vector<std::string> Cars(int n, int startX = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(CarObject("Car_" + std::to_string(i), i % 2 ? "Coupe" : "Hatch", float(startX + 5 * i)));
    return out;
}

// extra is pasted in straight after the type, inside the same JSON object, so it must be empty or
// start with a comma.
std::string Controller(const std::string& extra = "") {
    return "{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\"" + extra + "}]}";
}

std::string Respawn(const std::string& name, float x, float yaw) {
    return "{\"name\": \"" + name + "\", \"tag\": \"Respawn\", \"position\": [" + std::to_string(x) +
           ", 1, 20], \"rotation\": [0, " + std::to_string(yaw) + ", 0]}";
}

// One digit for each car in AllCars order, where an empty reference counts as 0 like a parked car.
// The conditional binds more loosely than &&, so the null test guards the call.
std::string ActiveCars(GameController& gc) {
    std::string s;
    for (auto& c : gc.AllCars) s += c && c->gameObject().activeSelf() ? '1' : '0';
    return s;
}

struct Choice {
    const char* name;
    int cars;
    // No value leaves the setting unwritten, which is a different start from a saved 0.
    std::optional<int> saved;
    int expected;           // index of the player's car in AllCars
    const char* active;     // active flag of every car after start-up
    bool logsFallback;
};

class CarChoice : public GameWorld, public ::testing::WithParamInterface<Choice> {};

TEST_P(CarChoice, PicksTheSavedCarAndParksTheOthers) {
    const Choice& c = GetParam();
    if (c.saved) Prefs::SetInt("Current_Car", *c.saved);
    auto objects = Cars(c.cars);
    objects.push_back(Controller());
    LoadScene(std::string("choice_") + c.name, objects);
    // Recording begins after the load, so the messages checked below are those of the first frame.
    LogRecorder log;
    Frame();

    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->AllCars.size(), size_t(c.cars));
    EXPECT_EQ(gc->PlayerCar1.Get(), gc->AllCars[size_t(c.expected)].Get());
    EXPECT_EQ(ActiveCars(*gc), c.active);
    EXPECT_EQ(log.Contains("is not among the"), c.logsFallback);

    // The rig is bound to the chosen car, named after it, and says so once.
    std::string carName = "Car_" + std::to_string(c.expected);
    ASSERT_TRUE(gc->Player1);
    EXPECT_EQ(gc->Player1->Car(), gc->PlayerCar1.Get());
    EXPECT_EQ(gc->Player1->gameObject().Name(), "PlayerController_" + carName);
    EXPECT_TRUE(log.Contains("Player for " + carName + " is initialized"));
    EXPECT_EQ(RecordingPart::Calls(), (std::vector<std::string>{"First>" + carName, "Second>" + carName}));
    AudioListener* listener = gc->PlayerCar1->GetComponent<AudioListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->enabled());
}

// Start-up parks only among the first eight cars. With ten cars and 3 saved, the flags are
// 0001000011: car 3 is on, the rest of 0 to 7 are off, and 8 and 9 are left active. A saved 8
// falls back to car 0 although ten cars exist, as do a saved 5 with three cars and a saved -1,
// each with a log line.
INSTANTIATE_TEST_SUITE_P(
    SavedIndex, CarChoice,
    ::testing::Values(Choice{"saved_2_of_five", 5, 2, 2, "00100", false},
                      Choice{"nothing_saved", 5, std::nullopt, 0, "10000", false},
                      Choice{"ten_cars_saved_3", 10, 3, 3, "0001000011", false},
                      Choice{"saved_index_past_the_scene_cars", 3, 5, 0, "100", true},
                      Choice{"saved_index_past_the_first_eight", 10, 8, 0, "1000000011", true},
                      Choice{"negative_saved_index", 2, -1, 0, "10", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameWorld, RespawnObjectsBecomeStartPositionsAndASpawnedCarStandsOnTheFirst) {
    // No car in the scene: the first car of the settings is spawned (the non-car vehicle
    // listed before it is passed over).
    LoadScene("spawn", {Respawn("StartA", 3, 90), Respawn("StartB", -3, 0), Controller()});
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    // The order is that of the objects in the scene, and it matters because the spawned car takes
    // the first entry's place and heading.
    ASSERT_EQ(gc->StartPositions.size(), 2u);
    EXPECT_EQ(gc->StartPositions[0]->gameObject().Name(), "StartA");
    EXPECT_EQ(gc->StartPositions[1]->gameObject().Name(), "StartB");

    CarController* car = gc->PlayerCar1.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->VehicleName, "Hatch");
    EXPECT_EQ(car->transform().position(), Vector3(3, 1, 20));
    EXPECT_EQ(car->transform().rotation(), Quaternion::Euler(0, 90, 0));
    ASSERT_EQ(gc->AllCars.size(), 1u);
    ASSERT_EQ(gc->AllVehicles.size(), 1u);
    EXPECT_EQ(gc->AllVehicles[0].Get(), car);
    ASSERT_EQ(gc->VehiclePrefabs.size(), 1u);
    ASSERT_TRUE(gc->VehiclePrefabs[0]);
    EXPECT_EQ(gc->VehiclePrefabs[0]->GetComponent<CarController>()->VehicleName, "Hatch");
}

TEST_F(GameWorld, ResetRebuildsTheCarInPlaceTwoMetresUpAndReplacesTheRig) {
    auto objects = Cars(3);
    objects.push_back(Controller());
    Prefs::SetInt("Current_Car", 1);
    LoadScene("reset", objects);
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    CarController* old = gc->PlayerCar1.Get();
    ASSERT_NE(old, nullptr);
    old->transform().SetPositionAndRotation({7, 0.5f, -4}, Quaternion::Euler(0, 0, 180));  // on its roof
    InitializePlayer* oldRig = gc->Player1.Get();

    gc->TryResetCar();
    CarController* car = gc->PlayerCar1.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_NE(car, old);
    // Must be asked before the next Frame: the old car only counts as gone here, and it is
    // destroyed at the end of the frame.
    EXPECT_FALSE(old->IsAlive()) << "the old car goes";
    EXPECT_EQ(car->VehicleName, "Coupe");
    // Height goes from 0.5 to 0.5 + 2 = 2.5, with x and z unchanged.
    EXPECT_EQ(car->transform().position(), Vector3(7, 2.5f, -4));
    EXPECT_EQ(car->transform().rotation(), Quaternion::Euler(0, 0, 180)) << "upside down comes back upside down";
    // The new car takes the slot of the old one in both lists and nothing is appended, so saved
    // indexes and the matching templates keep their meaning.
    EXPECT_EQ(gc->AllCars[1].Get(), car);
    EXPECT_EQ(gc->AllVehicles[1].Get(), static_cast<VehicleController*>(car));
    EXPECT_EQ(gc->AllCars.size(), 3u);
    EXPECT_EQ(gc->VehiclePrefabs.size(), gc->AllVehicles.size());
    EXPECT_FALSE(oldRig->IsAlive()) << "the rig of the old car goes";
    ASSERT_TRUE(gc->Player1);
    EXPECT_EQ(gc->Player1->Car(), car);
    Frame();
    EXPECT_EQ(gc->Player1->gameObject().Name(), "PlayerController_" + car->gameObject().Name());
}

struct Rebuild {
    const char* name;
    int saved;                // the player's car
    const char* firstName;    // VehicleName of the scene's first car (no template either)
    const char* expected;     // VehicleName of every rebuilt car
};

class RebuildWithoutTemplate : public GameWorld, public ::testing::WithParamInterface<Rebuild> {};

TEST_P(RebuildWithoutTemplate, CopiesTheFirstSceneVehicleAgainAndAgain) {
    // "Mystery" is not among the available vehicles: its template is the scene's first vehicle,
    // which may be the very car being rebuilt, or a car parked at start-up.
    const Rebuild& b = GetParam();
    Prefs::SetInt("Current_Car", b.saved);
    LoadScene(std::string("rebuild_") + b.name,
              {CarObject("Car_0", b.firstName, 0), CarObject("Car_1", "Mystery", 5), CarObject("Car_2", "Hatch", 10),
               Controller()});
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->VehiclePrefabs.size(), 3u);
    // Compared by address: the template is the live scene object itself, not a copy of it, so it
    // would vanish with that car if a reset did nothing to keep one.
    EXPECT_EQ(gc->VehiclePrefabs[1].Get(), &gc->AllVehicles[0]->gameObject());
    EXPECT_EQ(gc->VehiclePrefabs[2]->GetComponent<CarController>()->VehicleName, "Hatch");

    // One round is not enough, because the later rounds copy from whatever source the earlier
    // rebuild left behind.
    for (int round = 0; round < 3; ++round) {
        gc->TryResetCar();
        Frame();  // the old car is destroyed at the end of the frame
        ASSERT_TRUE(gc->PlayerCar1) << "round " << round;
        EXPECT_EQ(gc->PlayerCar1->VehicleName, b.expected);
        EXPECT_TRUE(gc->PlayerCar1->gameObject().activeInHierarchy()) << "the rebuilt car drives, parked source or not";
        ASSERT_TRUE(gc->VehiclePrefabs[size_t(b.saved)]) << "the template must outlive the car it was copied from";
    }
}

// In the first row car 0 is its own source, so its name stays Mystery. In the second the player
// drives Car_1, also a Mystery, and the parked Car_0 is the source, so the rebuilt car is named
// Odd.
INSTANTIATE_TEST_SUITE_P(FirstVehicle, RebuildWithoutTemplate,
                         ::testing::Values(Rebuild{"is_the_player_car", 0, "Mystery", "Mystery"},
                                           Rebuild{"is_parked", 1, "Odd", "Odd"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NextCar {
    const char* name;
    int cars;
    int selected;  // -1: no player car
    int expected;
};

class NextCarChoice : public GameWorld, public ::testing::WithParamInterface<NextCar> {};

TEST_P(NextCarChoice, StepsThroughTheCarsAndWraps) {
    const NextCar& n = GetParam();
    auto objects = Cars(n.cars);
    objects.push_back(Controller());
    if (n.selected >= 0) Prefs::SetInt("Current_Car", n.selected);
    LoadScene(std::string("next_") + n.name, objects);
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    std::string activeBefore = ActiveCars(*gc);
    CarController* before = gc->PlayerCar1.Get();
    // For -1 nothing is saved, so start-up has chosen car 0; the player car is taken away
    // afterwards.
    if (n.selected < 0) gc->PlayerCar1 = nullptr;

    gc->SetNextCar();
    EXPECT_EQ(gc->PlayerCar1.Get(), gc->AllCars[size_t(n.expected)].Get());
    EXPECT_EQ(ActiveCars(*gc), activeBefore) << "selecting does not activate a parked car";
    // The old car's listener has to be off only when another car took over. A single car chosen
    // again and a cleared player car leave no such old car to check.
    if (before && n.selected >= 0 && before != gc->PlayerCar1.Get()) {
        EXPECT_FALSE(before->GetComponent<AudioListener>()->enabled());
    }
    ASSERT_TRUE(gc->Player1);
    EXPECT_EQ(gc->Player1->Car(), gc->PlayerCar1.Get());
}

// With three cars, 2 steps past the end to 0 and 1 goes to 2. Without a player car the result is
// 1, the same as stepping on from 0, and with one car 0 wraps to itself.
INSTANTIATE_TEST_SUITE_P(Wrap, NextCarChoice,
                         ::testing::Values(NextCar{"last_goes_to_first", 3, 2, 0},
                                           NextCar{"middle_goes_on", 3, 1, 2},
                                           NextCar{"no_player_car_takes_index_1", 3, -1, 1},
                                           NextCar{"a_single_car_stays", 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameWorld, TimeScaleStepsAreClampedAndShownWhileNotOne) {
    LoadScene("time_scale",
              {Controller(", \"TimeScaleText\": \"UI/Label:Text\""),
               "{\"name\": \"UI\", \"components\": [{\"type\": \"Canvas\"}], \"children\": [{\"name\": \"Label\","
               " \"components\": [{\"type\": \"RectTransform\"}, {\"type\": \"Text\", \"text\": \"\"}]}]}",
               CarObject("Car_0", "Hatch", 0)});
    // Looked up before the first frame hides it, so the search does not depend on finding inactive
    // objects.
    Text* label = GameObject::Find("UI/Label")->GetComponent<Text>();
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    EXPECT_FALSE(label->gameObject().activeSelf()) << "hidden at start";

    // Fifteen steps would reach 1 + 1.5 = 2.5, so the upper limit of 2 is what stops them.
    for (int i = 0; i < 15; ++i) gc->ChangeTimeScale(0.1f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 2);
    EXPECT_TRUE(label->gameObject().activeSelf());
    EXPECT_EQ(label->text, "Time scale: 2");

    for (int i = 0; i < 10; ++i) gc->ChangeTimeScale(-0.1f);
    // Repeated steps of 0.1 can miss 1 by a rounding error, so the value is checked with a
    // tolerance; the label must still treat it as 1 and hide.
    EXPECT_NEAR(Time::timeScale(), 1, 1e-5);
    EXPECT_FALSE(label->gameObject().activeSelf()) << "hidden again at 1";

    gc->ChangeTimeScale(-0.3f);
    EXPECT_EQ(label->text, "Time scale: 0.7") << "six significant digits, not float noise";
    // Twenty steps from 0.7 would go to -1.3, and the lower limit holds the scale at 0.1.
    for (int i = 0; i < 20; ++i) gc->ChangeTimeScale(-0.1f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
}

TEST_F(GameWorld, DebugKeysResetSwitchAndScale) {
    auto objects = Cars(2);
    objects.push_back(Controller());
    LoadScene("keys", objects);
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    CarController* first = gc->PlayerCar1.Get();

    Frame({KeyCode::N});
    EXPECT_EQ(gc->PlayerCar1.Get(), gc->AllCars[1].Get());
    Frame({KeyCode::KeypadPlus});
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.1f);
    Frame({KeyCode::KeypadMinus});
    EXPECT_NEAR(Time::timeScale(), 1, 1e-5);
    // N has already moved the player to the second car, so F2 must rebuild slot 1 and not the
    // first car.
    CarController* beforeReset = gc->PlayerCar1.Get();
    Frame({KeyCode::F2});
    EXPECT_NE(gc->PlayerCar1.Get(), beforeReset);
    EXPECT_NE(gc->PlayerCar1.Get(), first);
    EXPECT_EQ(gc->AllCars[1].Get(), gc->PlayerCar1.Get());

    // gc is no longer valid once the scene is reloaded, while a Ref turns null, so only the Ref
    // may be asked.
    Ref<GameController> before(gc);
    Frame({KeyCode::F3});
    EXPECT_FALSE(before) << "F3 reloads the scene";
    ASSERT_NE(GameController::Instance(), nullptr);
    // The reloaded scene needs its own start-up frame. It picks car 0 again because the switch
    // with N was not saved.
    Frame();
    EXPECT_EQ(GameController::Instance()->PlayerCar1.Get(), GameController::Instance()->AllCars[0].Get());
}

TEST_F(GameWorld, OnAPhoneTheMobileRigAndThePanelButtonsServeThePlayer) {
    Application::SetMobilePlatform(true);
    auto objects = Cars(2);
    objects.push_back(Controller());
    objects.push_back(
        "{\"name\": \"Mobile\", \"components\": [{\"type\": \"Canvas\"}, {\"type\": \"MobileUI\","
        " \"SelectNextCarButton\": \"Mobile/Next:Button\", \"RestartSceneButton\": \"Mobile/Restart:Button\"}],"
        " \"children\": [{\"name\": \"Next\", \"components\": [{\"type\": \"RectTransform\"}, {\"type\": \"Button\"}]},"
        " {\"name\": \"Restart\", \"components\": [{\"type\": \"RectTransform\"}, {\"type\": \"Button\"}]}]}");
    LoadScene("mobile", objects);
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->Player1);
    EXPECT_EQ(gc->Player1->gameObject().Name(), "PlayerController_Car_0");
    EXPECT_EQ(RecordingPart::Calls(), (std::vector<std::string>{"TouchFirst>Car_0", "TouchSecond>Car_0"}));
    EXPECT_EQ(Application::sleepTimeout(), Application::kNeverSleep) << "the screen stays on while driving";

    GameObject::Find("Mobile/Next")->GetComponent<Button>()->Click();
    EXPECT_EQ(gc->PlayerCar1.Get(), gc->AllCars[1].Get());

    Ref<GameController> before(gc);
    GameObject::Find("Mobile/Restart")->GetComponent<Button>()->Click();
    Frame();
    EXPECT_FALSE(before) << "the scene was loaded again";
    ASSERT_NE(GameController::Instance(), nullptr);
}

TEST_F(GameWorld, ASecondControllerRemovesItselfAndTheNextSceneRegistersAgain) {
    LoadScene("two_controllers",
              {Controller(), "{\"name\": \"Other\", \"components\": [{\"type\": \"GameController\"}]}",
               CarObject("Car_0", "Hatch", 0)});
    // No frame has run yet: the controller registers during the load, and the first one listed
    // wins.
    GameController* first = GameController::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().Name(), "GameController");
    Frame();
    GameObject* other = GameObject::Find("Other");
    ASSERT_NE(other, nullptr) << "the duplicate's object stays";
    EXPECT_EQ(other->GetComponent<GameController>(), nullptr) << "its controller goes";
    EXPECT_EQ(GameController::Instance(), first);

    LoadScene("next_scene", {"{\"name\": \"Later\", \"components\": [{\"type\": \"GameController\"}]}",
                             CarObject("Car_0", "Hatch", 0)});
    // Unloading the old scene must clear the registration, or the new controller would take itself
    // for a duplicate and go.
    ASSERT_NE(GameController::Instance(), nullptr);
    EXPECT_EQ(GameController::Instance()->gameObject().Name(), "Later");
}

// Components that remove themselves on creation, listed several times on one object: each copy
// goes in the same frame, the registered singleton is the one that stays, and nothing is freed
// twice.
TEST_F(GameWorld, SelfRemovingComponentsListedSeveralTimesOnOneObjectAllGoSafely) {
    struct Case {
        const char* type;
        int copies;
        bool registeredStays;  // a singleton: the first copy is registered and stays
    };
    const Case cases[] = {{"GameController", 4, true}, {"GroundDetection", 5, true}, {"Wheel", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::string list;
        for (int i = 0; i < c.copies; ++i) list += std::string(i ? ", " : "") + "{\"type\": \"" + c.type + "\"}";
        // Starts before the load, so that messages logged while the scene is being created are
        // caught as well.
        LogRecorder log;
        LoadScene(std::string("many_") + c.type,
                  {"{\"name\": \"Many\", \"components\": [" + list + "]}", CarObject("Car_0", "Hatch", 0)});
        for (int f = 0; f < 3; ++f) Frame();
        GameObject* many = GameObject::Find("Many");
        ASSERT_NE(many, nullptr) << "the object stays";
        // GameController ends with 1 + 1 + 1 = 3 components, the last being the kill plane added
        // below. GroundDetection ends with 1 + 1 = 2, and Wheel with 1 + 0 = 1, since both of its
        // copies go.
        size_t expected = 1 + (c.registeredStays ? 1 : 0);  // its Transform, and the registered one
        // The game controller puts the scene's kill plane beside itself (the scene has a car).
        if (std::string(c.type) == "GameController") expected += 1;
        EXPECT_EQ(many->Components().size(), expected);
        if (std::string(c.type) == "GameController") {
            ASSERT_NE(GameController::Instance(), nullptr);
            EXPECT_EQ(&GameController::Instance()->gameObject(), many);
        }
        if (std::string(c.type) == "GroundDetection") {
            ASSERT_NE(GroundDetection::Instance(), nullptr);
            EXPECT_EQ(&GroundDetection::Instance()->gameObject(), many);
            EXPECT_FALSE(log.Contains("template missing"));
        }
    }
}

} // namespace
} // namespace tg::testing
