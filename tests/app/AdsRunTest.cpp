// The runner with the house adverts: the scene's controller loads them when there is a
// connection and the loads fail without one, play goes on either way, the summary lists the
// adverts shown, and a broken advert file stops the run before it starts.

#include <gtest/gtest.h>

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
    const char* logged;
};

class AdsRun : public ::testing::TestWithParam<Connection> {};

TEST_P(AdsRun, LoadsFollowTheConnectionAndPlayGoesOn) {
    const auto r = Sim(std::string("--scene sandbox --seconds 2 ") + GetParam().flag);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(GetParam().logged), std::string::npos) << r.out;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    EXPECT_NEAR(r.summary["sim_seconds"].get<double>(), 2.0, 1e-3);
    ASSERT_TRUE(r.summary["level"]["ads_shown"].is_array()) << r.summary.dump();
    EXPECT_TRUE(r.summary["level"]["ads_shown"].empty()) << "nothing asked for an advert";
}

INSTANTIATE_TEST_SUITE_P(
    Connections, AdsRun,
    ::testing::Values(Connection{"online", "--online", "HandleAdLoaded event received"},
                      Connection{"offline", "--offline",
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
