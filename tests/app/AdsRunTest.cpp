// The runner with the house adverts: a level's finish advert shows when there is a connection and
// every load fails without one, the summary lists the adverts shown, and a broken advert file
// stops the run before it starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

using tg::testing::Sim;

struct Connection {
    const char* name;
    const char* flag;
    bool finished;        // offline the level stands still behind its no-connection panel
    size_t adverts;       // shown in the run
    const char* logged;
};

class AdsRun : public ::testing::TestWithParam<Connection> {};

// samples/gate driven straight to its gate: the finish asks for an interstitial 1 s later.
TEST_P(AdsRun, TheFinishAdvertFollowsTheConnection) {
    const std::string script = tg::testing::TempPath(std::string("ads_") + GetParam().name + ".ctl");
    std::ofstream(script) << "0 Acceleration=1\n";
    const auto r = Sim("--scene samples/gate --seconds 20 --control '" + script + "' " + GetParam().flag);
    fs::remove(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(GetParam().logged), std::string::npos) << r.out;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    const auto& level = r.summary["level"];
    EXPECT_EQ(level["finished"].get<bool>(), GetParam().finished) << level.dump();
    ASSERT_TRUE(level["ads_shown"].is_array()) << level.dump();
    ASSERT_EQ(level["ads_shown"].size(), GetParam().adverts) << level.dump();
    if (GetParam().adverts == 0) return;
    const auto& ad = level["ads_shown"][0];
    EXPECT_EQ(ad["kind"], "interstitial");
    std::ifstream buildList(TG_SOURCE_DIR "/content/build.json");
    const auto scenes = nlohmann::json::parse(buildList)["scenes"];
    const auto gate = std::find(scenes.begin(), scenes.end(), "samples/gate");
    ASSERT_NE(gate, scenes.end());
    EXPECT_EQ(ad["scene"], gate - scenes.begin()) << "the build index of the scene it was shown in";
    EXPECT_NEAR(ad["on_screen_s"].get<double>(), 3.0, 0.05) << "closed the moment it may";
    EXPECT_NEAR(r.summary["sim_seconds"].get<double>(), 20.0 - ad["on_screen_s"].get<double>(), 0.05)
        << "game time stood still while it was up";
}

INSTANTIATE_TEST_SUITE_P(
    Connections, AdsRun,
    ::testing::Values(Connection{"online", "--online", true, 1, "HandleAdOpening event received"},
                      Connection{"offline", "--offline", false, 0,
                                 "Rewarded Interstitial ad load failed with error: Network error: no internet connection."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdsRunContent, ABrokenAdvertFileStopsTheRunWithItsProblem) {
    const fs::path root = tg::testing::TempPath("ads_content");
    fs::remove_all(root);
    fs::copy(TG_SOURCE_DIR "/content", root, fs::copy_options::recursive);
    std::ofstream(root / "ads.json") << R"({"interstitial": {"fill_rate": -1}})";
    const auto r = Sim("--content '" + root.string() + "' --scene sandbox --seconds 1");
    fs::remove_all(root);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("ads.json: /interstitial/fill_rate: expected a number from 0 to 1"), std::string::npos) << r.err;
}

} // namespace
