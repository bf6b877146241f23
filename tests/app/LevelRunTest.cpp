// samples/gate played by the headless runner: the "level" section of the summary, and progress
// that a run ended in the middle of the finish (the player quitting) keeps in the store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"

namespace {

using tg::testing::Sim;
using tg::testing::TempPath;

std::string Script(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    std::ofstream(path) << text;
    return path;
}

TEST(LevelRun, AFinishQuitBeforeThePanelsKeepsItsProgressAndTheSectionSaysHowItWent) {
    const std::string data = TempPath("gate_data");
    std::filesystem::remove_all(data);
    const std::string drive = Script("gate.ctl", "0 Acceleration=1\n");
    // The car crosses the line at about 14.7 s; the run ends before the first panel (at 15.7 s).
    const auto r = Sim("--scene samples/gate --seconds 15.3 --online --quiet --control '" + drive + "' --data-dir '" +
                       data + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto& level = r.summary["level"];
    ASSERT_TRUE(level.is_object()) << r.out;
    EXPECT_TRUE(level["finished"].get<bool>());
    EXPECT_FALSE(level["game_over"].get<bool>());
    EXPECT_NEAR(level["time_s"].get<double>(), 14.7, 0.3);
    EXPECT_EQ(level["coins_before"].get<int>(), 0);
    EXPECT_EQ(level["coins_after"].get<int>(), 250) << "the road's coin: five coins of 50";
    EXPECT_EQ(level["level_number_after"].get<int>(), 1);
    EXPECT_TRUE(level["ads_shown"].empty()) << "the interstitial is asked for 1 s after the finish";

    const std::string exported = TempPath("gate_progress.json");
    const auto e = Sim("--export-progress '" + exported + "' --data-dir '" + data + "'");
    ASSERT_EQ(e.exitCode, 0) << e.err;
    const auto saved = nlohmann::json::parse(std::ifstream(exported), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["Current_Level_number"].get<int>(), 1);
    // samples/gate's build index plus one, as content/build.json lists it.
    const auto build = nlohmann::json::parse(std::ifstream(TG_SOURCE_DIR "/content/build.json"));
    int gateIndex = -1;
    for (size_t i = 0; i < build["scenes"].size(); ++i)
        if (build["scenes"][i] == "samples/gate") gateIndex = static_cast<int>(i);
    ASSERT_GT(gateIndex, 10);
    EXPECT_EQ(saved["Level_index_number"].get<int>(), gateIndex + 1);
    EXPECT_EQ(saved["Total_Coin"].get<int>(), 250);
    std::filesystem::remove_all(data);
}

TEST(LevelRun, ADriveIntoTheHazardIsAGameOver) {
    const std::string drive = Script("hazard.ctl", "0 Acceleration=1\n8.5 Horizontal=0.15\n9.3 Horizontal=0\n");
    const auto r = Sim("--scene samples/gate --seconds 12 --online --quiet --control '" + drive + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto& level = r.summary["level"];
    EXPECT_TRUE(level["game_over"].get<bool>()) << r.out;
    EXPECT_FALSE(level["finished"].get<bool>());
    EXPECT_TRUE(level["time_s"].is_null());
    EXPECT_EQ(level["level_number_after"].get<int>(), 0);
}

// --end-at-finish: the run ends once nothing more happens without the player: after a finish, when
// the coin panel (2.5 s after the gate) has paid its coins; after a game over, at once.
TEST(LevelRun, EndAtFinishStopsTheRunOnceTheEndingHasComeToRest) {
    struct Case {
        const char* name;
        const char* script;
        bool finished;
        int coins;          // "Total_Coin" at the end: the road's coin 250, the coin panel 500
        double endsAfter;   // s of game time from the ending (the finish, or the game over at about 9.5 s)
    };
    for (const Case& c : {Case{"finish", "0 Acceleration=1\n", true, 750, 5.3},
                          Case{"game_over", "0 Acceleration=1\n8.5 Horizontal=0.15\n9.3 Horizontal=0\n", false, 250, 0.5}}) {
        SCOPED_TRACE(c.name);
        const std::string drive = Script(std::string(c.name) + ".ctl", c.script);
        const auto r = Sim("--scene samples/gate --seconds 40 --online --quiet --end-at-finish --control '" + drive + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto& level = r.summary["level"];
        ASSERT_TRUE(level.is_object()) << r.out;
        EXPECT_EQ(level["finished"].get<bool>(), c.finished) << level.dump();
        EXPECT_NE(level["game_over"].get<bool>(), c.finished) << level.dump();
        EXPECT_EQ(level["coins_after"].get<int>(), c.coins) << level.dump();
        const double ending = c.finished ? level["time_s"].get<double>() : 9.5;
        EXPECT_NEAR(r.summary["sim_seconds"].get<double>(), ending + c.endsAfter, 0.5) << level.dump();
    }
}

} // namespace
