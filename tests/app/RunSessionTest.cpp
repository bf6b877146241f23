/*
 * Checks which control ends up on the player's car when a run session starts, and what the session
 * reports. Each test builds a small scene from JSON strings, calls RunSession::Begin with its
 * options, runs a few frames so start-up can take effect, and then compares the car's control
 * pointer with the session's own. The scene has to be loaded before Begin. The current session and
 * the player control override are reached through static functions, so they outlast a test unless
 * the fixture clears them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/GameWorld.h"
#include "engine/core/RunReport.h"
#include "game/GameController.h"
#include "app/RunSession.h"
#include "vehicle/CarController.h"
#include "ai/AIPath.h"
#include "ai/RaceAIControl.h"
#include "engine/core/Log.h"

namespace tg::testing {
namespace {

// Adds to the game world what a run session needs: a place for its control script and a teardown
// that removes the session.
class RunWorld : public GameWorld {
protected:
    void TearDown() override {
        // The session goes first, while the world it lives in still exists, and the base teardown
        // comes last. There may be no session, as after a script that was refused.
        if (RunSession* s = RunSession::Current()) DestroyImmediate(&s->gameObject());
        // The override is static state; left set, it would carry one test's control into the next.
        GameController::SetPlayerControlOverride(nullptr);
        GameWorld::TearDown();
    }
    // The script is always drive.txt in the test's root, so a second call replaces the first
    // script. The bad-script test expects this file name in its message.
    std::string Script(const std::string& text) {
        std::string path = Root() + "/drive.txt";
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(RunWorld, TheScriptDrivesWhicheverCarThePlayerIsIn) {
    LoadScene("run_switch", {CarObject("Car_0", "Hatch", 0), CarObject("Car_1", "Coupe", 5),
                             "{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\"}]}"});
    RunOptions o;
    o.controlFile = Script("0 Acceleration=0.5\n");
    std::string error;
    ASSERT_TRUE(RunSession::Begin(o, error)) << error;
    Frame();
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    ICarControl* script = RunSession::Current()->control();
    ASSERT_NE(script, nullptr);
    // Kept as a plain pointer so that the car can still be examined after the switch, when
    // PlayerCar1 refers to the other one.
    CarController* first = gc->PlayerCar1.Get();
    EXPECT_EQ(first->CarControl(), script) << "the script replaces the rig's input at start-up";
    EXPECT_FLOAT_EQ(script->Acceleration(), 0.5f);

    // No frame runs between the switch and the checks, so the script has to move to the new car
    // within the call itself.
    gc->SetNextCar();
    EXPECT_EQ(gc->PlayerCar1->CarControl(), script) << "and on the next car at once";
    EXPECT_EQ(first->CarControl(), nullptr) << "the car left behind no longer follows the script";

    // Resetting builds a new car object, so PlayerCar1 is read again afterwards instead of reusing
    // an earlier pointer.
    gc->TryResetCar();
    EXPECT_EQ(gc->PlayerCar1->CarControl(), script) << "and on a rebuilt car";
}

TEST_F(RunWorld, WithoutAScriptTheRunnerHoldsThePlayersCarAtZeroAndTheWindowDoesNot) {
    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero ? "runner" : "window");
        LoadScene(zero ? "run_zero" : "run_window",
                  {CarObject("Car_0", "Hatch", 0),
                   "{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\"}]}"});
        RunOptions o;
        // This option alone separates the two cases: with it a session without a script supplies a
        // control that reads zero, without it the session supplies none.
        o.zeroControlWithoutScript = zero;
        std::string error;
        ASSERT_TRUE(RunSession::Begin(o, error)) << error;
        Frame();
        CarController* car = GameController::Instance()->PlayerCar1.Get();
        ASSERT_NE(car, nullptr);
        if (zero) {
            ASSERT_NE(car->CarControl(), nullptr);
            // The zero control is a real object owned by the session's side, not a null pointer,
            // so the car is actively held still.
            EXPECT_EQ(car->CarControl(), RunSession::Current()->control());
            EXPECT_EQ(car->CarControl()->Acceleration(), 0);
            EXPECT_FALSE(car->CarControl()->HandBrake());
        } else {
            EXPECT_EQ(RunSession::Current()->control(), nullptr);
            // The first pass of the loop had a zero control in force, so this also shows that it
            // does not linger into a session that wants none.
            EXPECT_EQ(GameController::PlayerControlOverride(), nullptr);
        }
    }
}

// An open path of two waypoints named NAME, along z at x, with the race tuning's defaults.
std::string PathObject(const std::string& name, float x) {
    // Writes the asset the path refers to, so this function must run before the scene is loaded.
    // The empty fields leave the tuning at its defaults.
    GameWorld::Write("resources/ai/autopilot.json", "{\"type\": \"RaceAIConfigAsset\", \"fields\": {}}");
    const std::string xs = std::to_string(x);
    // The waypoints find their points by the path NAME/A and NAME/B, so each path in a scene needs
    // its own name. PathObject("Side", 5) gives points at (5, 0, 0) and (5, 0, 100).
    return "{\"name\": \"" + name + "\", \"components\": [{\"type\": \"AIPath\", \"LoopedPath\": false, \"AIConfigAsset\": \"asset:ai/autopilot\", \"Waypoints\": ["
           "{\"Point\": \"" + name + "/A\", \"SpeedLimit\": 10}, {\"Point\": \"" + name + "/B\", \"SpeedLimit\": 10}]}],"
           " \"children\": [{\"name\": \"A\", \"position\": [" + xs + ", 0, 0]}, {\"name\": \"B\", \"position\": [" + xs + ", 0, 100]}]}";
}

TEST_F(RunWorld, TheAutopilotHandsThePlayersCarToARaceDriverOnTheLevelsPath) {
    struct Case { const char* name; std::vector<std::string> paths; const char* expected; };
    // In the first case the named path is listed second, so choosing it proves that the name
    // outweighs the order. In the second case neither has that name and the first one listed wins.
    for (const Case& k : {Case{"the path named for it", {PathObject("Other", 5), PathObject("AutopilotPath", 0)}, "AutopilotPath"},
                          Case{"else the first path", {PathObject("Road", 0), PathObject("Side", 5)}, "Road"}}) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> objects{CarObject("Car_0", "Hatch", 0), CarObject("Car_1", "Coupe", 5),
                                         "{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\"}]}"};
        objects.insert(objects.end(), k.paths.begin(), k.paths.end());
        LoadScene(std::string("run_autopilot_") + k.expected, objects);
        RunOptions o;
        o.autopilot = true;
        std::string error;
        ASSERT_TRUE(RunSession::Begin(o, error)) << error;
        EXPECT_EQ(RunSession::Current()->control(), nullptr) << "no zero controls under the driver";
        for (int i = 0; i < 3; ++i) Frame();
        CarController* car = GameController::Instance()->PlayerCar1.Get();
        ASSERT_NE(car, nullptr);
        RaceAIControl* driver = car->GetComponent<RaceAIControl>();
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(driver->AIPath);
        EXPECT_EQ(driver->AIPath->gameObject().Name(), k.expected);
        // The cast turns the driver into the interface pointer the car holds, so that both sides
        // of the comparison have the same type.
        EXPECT_EQ(car->CarControl(), static_cast<ICarControl*>(driver));
        GameController::Instance()->TryResetCar();
        for (int i = 0; i < 3; ++i) Frame();
        CarController* rebuilt = GameController::Instance()->PlayerCar1.Get();
        // Proves that the reset made a different car, so the driver found next was newly added and
        // not left over. The old pointer is only compared here, never followed, as its car may be
        // gone.
        ASSERT_NE(rebuilt, car);
        EXPECT_NE(rebuilt->GetComponent<RaceAIControl>(), nullptr) << "a rebuilt car too";
    }
}

TEST_F(RunWorld, TheAutopilotWithoutAPathSaysSoOnceAndAScriptOverrulesIt) {
    // Has to exist before Begin so that it catches each line logged from the start of the session.
    LogRecorder log;
    LoadScene("run_autopilot_nopath", {CarObject("Car_0", "Hatch", 0),
                                       "{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\"}]}"});
    RunOptions o;
    o.autopilot = true;
    std::string error;
    ASSERT_TRUE(RunSession::Begin(o, error)) << error;
    // Several frames, so that a message repeated every frame would be counted more than once.
    for (int i = 0; i < 5; ++i) Frame();
    int said = 0;
    for (const auto& [level, text] : log.lines) said += text.find("--autopilot found no AIPath") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(GameController::Instance()->PlayerCar1->GetComponent<RaceAIControl>(), nullptr);

    LoadScene("run_autopilot_script", {CarObject("Car_0", "Hatch", 0), PathObject("AutopilotPath", 0),
                                       "{\"name\": \"GameController\", \"components\": [{\"type\": \"GameController\"}]}"});
    // The autopilot option is still set from the first half, so both are now asked for. The
    // command line refuses that pair, but the session accepts it and lets the script win.
    o.controlFile = Script("0 Acceleration=1\n");
    ASSERT_TRUE(RunSession::Begin(o, error)) << error;
    for (int i = 0; i < 3; ++i) Frame();
    CarController* car = GameController::Instance()->PlayerCar1.Get();
    EXPECT_EQ(car->GetComponent<RaceAIControl>(), nullptr);
    EXPECT_EQ(car->CarControl(), RunSession::Current()->control());
}

TEST_F(RunWorld, ASceneWithoutAPlayerCarReportsNone) {
    LoadScene("run_empty", {});
    RunOptions o;
    std::string error;
    ASSERT_TRUE(RunSession::Begin(o, error)) << error;
    Frame();
    // The whole text is compared, so the order of the fields and the null and zero values for a
    // missing car are fixed as well.
    EXPECT_EQ(RunSession::Current()->ReportJson(),
              "{\"vehicle\": null, \"distance_m\": 0, \"top_speed_kmh\": 0, \"gear\": 0, \"trailer\": null}");
    // Nothing is passed in, yet the line must have a player section even though there is no player
    // car.
    std::string line = RunReport::BuildLine({});
    EXPECT_NE(line.find("\"player\""), std::string::npos) << line;
}

TEST_F(RunWorld, ABadScriptStopsTheRunBeforeItStarts) {
    LoadScene("run_bad", {});
    RunOptions o;
    o.controlFile = Script("0 Acceleration=1\nlater Boost=1\n");
    std::string error;
    EXPECT_FALSE(RunSession::Begin(o, error));
    EXPECT_NE(error.find("drive.txt:2: 'later' is not a time"), std::string::npos) << error;
    // A failed Begin leaves no session behind, not even one without a script.
    EXPECT_EQ(RunSession::Current(), nullptr);
}

} // namespace
} // namespace tg::testing
