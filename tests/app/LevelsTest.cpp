// The ten levels as shipped: each one, driven by the autopilot headless, reaches its finish gate
// with no game over within its time budget (level 9 with the trailer in tow), online so the
// connection check never holds it, and its finish screens pay their coins; each run ends once the
// finish has come to rest and prints its load time (the figures the runner reports, not a timed
// check); the start of each holds its weather on the player's camera.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "tests/support/EngineWorld.h"
#include "tests/support/ProgramRun.h"

namespace tg::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr bool kCheckedBuild = true;   // several times slower: a few levels
#else
constexpr bool kCheckedBuild = false;
#endif

struct Level {
    int index;
    float budget;      // s of game time: the autopilot's finishing time with a margin
    bool checkedToo;   // also run in the sanitizer build
};

class ShippedLevels : public ::testing::TestWithParam<Level> {};

TEST_P(ShippedLevels, TheAutopilotReachesTheGateInTimeWithNoGameOver) {
    const Level& l = GetParam();
    if (kCheckedBuild && !l.checkedToo) GTEST_SKIP() << "the sanitizer build drives levels 1 and 8 only";
    // The finish screens take about 5.3 s of game time to come to rest after the gate.
    const float limit = l.budget + 8;
    const SimResult r = RunProgram("tengates-sim", "--scene " + std::to_string(l.index) +
                                                       " --autopilot --online --quiet --end-at-finish --seconds " + std::to_string(limit));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto& level = r.summary["level"];
    ASSERT_TRUE(level.is_object()) << r.out;
    EXPECT_TRUE(level["finished"].get<bool>()) << level.dump();
    EXPECT_FALSE(level["game_over"].get<bool>()) << level.dump();
    ASSERT_TRUE(level["time_s"].is_number()) << level.dump();
    EXPECT_LE(level["time_s"].get<float>(), l.budget);
    EXPECT_LT(r.summary["sim_seconds"].get<float>(), limit) << "the finish never came to rest";
    EXPECT_GE(level["coins_after"].get<int>(), level["coins_before"].get<int>() + 500) << "the coin panel pays 10 coins of 50";
    if (l.index == 9) {
        EXPECT_TRUE(r.summary["player"]["trailer"].is_string()) << "level 9 is driven towing: " << r.summary["player"].dump();
    }
    std::printf("level %d: finished in %.1f s, loaded in %.0f ms (%.0f ms of processor time)\n", l.index,
                level["time_s"].get<float>(), r.summary["load_ms"].get<double>(), r.summary["load_cpu_ms"].get<double>());
}

INSTANTIATE_TEST_SUITE_P(Autopilot, ShippedLevels,
                         ::testing::Values(Level{1, 62, true}, Level{2, 86, false}, Level{3, 90, false},
                                           Level{4, 102, false}, Level{5, 112, false}, Level{6, 104, false},
                                           Level{7, 100, false}, Level{8, 100, true}, Level{9, 108, false},
                                           Level{10, 170, false}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.index); });

// Levels 5 and 6 switch the weather objects under the player's camera as the weather table has it.
class LevelWeather : public EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.physics = true});
        Prefs::UseMemory();
    }
};

TEST_F(LevelWeather, RainAndSnowOnTheSixthHiddenSnowOnTheFifth) {
    struct Case { int index; bool snow, rain; };
    for (Case c : {Case{5, false, false}, Case{6, true, true}, Case{1, true, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.index));
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow(SceneManager::SceneNameAt(c.index), &error)) << error;
        for (int i = 0; i < 3; ++i) engine->Frame(0.02f);
        GameObject* rig = GameObject::Find("PlayerController_Car_0");
        ASSERT_NE(rig, nullptr);
        const Transform* snow = rig->transform().Find("Camera/HorizontalAngle/VerticalAngle/CameraView/BaseCamera/DropsSnow");
        const Transform* rain = rig->transform().Find("Camera/HorizontalAngle/VerticalAngle/CameraView/BaseCamera/HR_Rain");
        ASSERT_TRUE(snow && rain);
        EXPECT_EQ(snow->gameObject().activeSelf(), c.snow);
        EXPECT_EQ(rain->gameObject().activeSelf(), c.rain);
    }
}

// The menu's and every level's music is the source the sound mix is measured with
// (tests/feedback/VehicleSoundTest): the loop in the Music part of the mix at full volume, so the
// group's level keeps it under the car.
TEST(LevelMusic, PlaysInTheMusicGroupAtFullVolume) {
    const auto build = nlohmann::json::parse(std::ifstream(TG_SOURCE_DIR "/content/build.json"));
    for (int index = 0; index <= 10; ++index) {
        const std::string name = build["scenes"][static_cast<size_t>(index)].get<std::string>();
        SCOPED_TRACE(name);
        const auto scene = nlohmann::json::parse(std::ifstream(TG_SOURCE_DIR "/content/scenes/" + name + ".json"));
        int found = 0;
        for (const auto& object : scene["objects"]) {
            if (object.value("tag", "") != "music") continue;
            ++found;
            const auto& source = object["components"][0];
            EXPECT_EQ(source["type"], "AudioSource");
            EXPECT_EQ(source["clip"], "synth:music_loop");
            EXPECT_EQ(source.value("group", "Effects"), "Music");
            EXPECT_EQ(source.value("volume", 1.0), 1.0);
        }
        EXPECT_EQ(found, 1) << "one music source";
    }
}

}  // namespace
}  // namespace tg::testing
