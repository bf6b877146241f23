#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/GameWorld.h"
#include "engine/core/RunReport.h"
#include "game/GameController.h"
#include "app/RunSession.h"
#include "vehicle/CarController.h"

namespace tg::testing {
namespace {

class RunWorld : public GameWorld {
protected:
    void TearDown() override {
        if (RunSession* s = RunSession::Current()) DestroyImmediate(&s->gameObject());
        GameController::SetPlayerControlOverride(nullptr);
        GameWorld::TearDown();
    }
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
    CarController* first = gc->PlayerCar1.Get();
    EXPECT_EQ(first->CarControl(), script) << "the script replaces the rig's input at start-up";
    EXPECT_FLOAT_EQ(script->Acceleration(), 0.5f);

    gc->SetNextCar();
    EXPECT_EQ(gc->PlayerCar1->CarControl(), script) << "and on the next car at once";
    EXPECT_EQ(first->CarControl(), nullptr) << "the car left behind no longer follows the script";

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
        o.zeroControlWithoutScript = zero;
        std::string error;
        ASSERT_TRUE(RunSession::Begin(o, error)) << error;
        Frame();
        CarController* car = GameController::Instance()->PlayerCar1.Get();
        ASSERT_NE(car, nullptr);
        if (zero) {
            ASSERT_NE(car->CarControl(), nullptr);
            EXPECT_EQ(car->CarControl(), RunSession::Current()->control());
            EXPECT_EQ(car->CarControl()->Acceleration(), 0);
            EXPECT_FALSE(car->CarControl()->HandBrake());
        } else {
            EXPECT_EQ(RunSession::Current()->control(), nullptr);
            EXPECT_EQ(GameController::PlayerControlOverride(), nullptr);
        }
    }
}

TEST_F(RunWorld, ASceneWithoutAPlayerCarReportsNone) {
    LoadScene("run_empty", {});
    RunOptions o;
    std::string error;
    ASSERT_TRUE(RunSession::Begin(o, error)) << error;
    Frame();
    EXPECT_EQ(RunSession::Current()->ReportJson(),
              "{\"vehicle\": null, \"distance_m\": 0, \"top_speed_kmh\": 0, \"gear\": 0}");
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
    EXPECT_EQ(RunSession::Current(), nullptr);
}

} // namespace
} // namespace tg::testing
