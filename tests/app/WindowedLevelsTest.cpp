// The start of every level in a real window, well after its information panel has gone at 3.5 s
// (a slow frame on a loaded machine gives at most a third of a second of game time, so the shot
// waits a second more): a picture of sky, ground, road and scenery (not one colour: at least 200 distinct colours, the sky band unlike the ground band, the horizon busy with
// things), with the player's car in the lower middle. One short window run per level; like the
// other window tests it runs under SDL's offscreen driver or Xvfb and skips cleanly without either
// (fails under TG_REQUIRE_WINDOW, as in CI).
#include <gtest/gtest.h>

#include "support/ProgramRun.h"
#include "support/WindowRequired.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/render/Texture.h"

namespace tg::testing {
namespace {

const std::string kBinary = TG_BINARY_DIR "/tengates";
constexpr int W = 640, H = 360;

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr bool kCheckedBuild = true;
#else
constexpr bool kCheckedBuild = false;
#endif

struct Band {
    Color mean;
    size_t colours = 0;
};

// Mean colour and distinct colours (8 bits a channel) of the rows y0 … y1, counted from the top.
Band Rows(const Texture& image, int y0, int y1) {
    Band b;
    std::set<uint32_t> seen;
    double r = 0, g = 0, bl = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < W; ++x) {
            const Color c = image.GetPixel(x, y);
            r += c.r, g += c.g, bl += c.b, ++n;
            seen.insert((static_cast<uint32_t>(c.r * 255) << 16) | (static_cast<uint32_t>(c.g * 255) << 8) |
                        static_cast<uint32_t>(c.b * 255));
        }
    b.mean = Color{static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(bl / n), 1};
    b.colours = seen.size();
    return b;
}

float Distance(Color a, Color b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

class LevelStart : public ::testing::TestWithParam<int> {};

TEST_P(LevelStart, ShowsSkyGroundRoadAndSceneryWithTheCarInTheLowerMiddle) {
    const int level = GetParam();
    if (kCheckedBuild && level != 1 && level != 7) GTEST_SKIP() << "the sanitizer build looks at levels 1 and 7 only";
    if (access(kBinary.c_str(), X_OK) != 0) TG_SKIP_WITHOUT_WINDOW() << "the window program is not built";
    const std::string dir = ::testing::TempDir() + "/tg_windowed_levels_" + std::to_string(getpid());
    RunShell("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    const std::string shot = dir + "/start.png";
    const std::string args = " --scene " + std::to_string(level) + " --seconds 4.7 --resolution 640x360 --data-dir '" + dir +
                             "/data' --quiet --screenshot-at 4.6 '" + shot + "'";
    const std::string env = "ALSOFT_DRIVERS=null ";
    RunResult r = RunShell(env + "SDL_VIDEODRIVER=offscreen " + kBinary + args);
    if (r.exitCode != 0 && RunShell("command -v xvfb-run").exitCode == 0)
        r = RunShell(env + "xvfb-run -a -s '-screen 0 1280x720x24' " + kBinary + args);
    if (r.exitCode != 0) TG_SKIP_WITHOUT_WINDOW() << "no display: neither the offscreen driver nor Xvfb opened a window";
    std::string error;
    const std::shared_ptr<Texture> image = Texture::LoadFile(shot, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, W);

    const Band whole = Rows(*image, 0, H - 1);
    EXPECT_GE(whole.colours, 200u) << "not a picture of a place";
    const Band sky = Rows(*image, 40, 70);              // above the horizon, below the notices
    const Band horizon = Rows(*image, H * 45 / 100, H * 62 / 100);
    const Band ground = Rows(*image, H - 30, H - 1);    // road and verge at the car's wheels
    EXPECT_GT(Distance(sky.mean, ground.mean), 0.08f) << "sky and ground look alike";
    EXPECT_GE(horizon.colours, 60u) << "nothing stands along the road";

    const nlohmann::json summary = SummaryLine(r.out);
    ASSERT_TRUE(summary.contains("camera") && summary["camera"].contains("vehicleScreenBox")) << r.out;
    const auto box = summary["camera"]["vehicleScreenBox"];  // pixels from the bottom left
    const float cx = (box[0].get<float>() + box[2].get<float>()) / 2, cy = (box[1].get<float>() + box[3].get<float>()) / 2;
    EXPECT_GT(cx, W * 0.35f);
    EXPECT_LT(cx, W * 0.65f);
    EXPECT_LT(cy, H * 0.5f) << "the car stands in the lower half";
    EXPECT_GT(box[2].get<float>() - box[0].get<float>(), W * 0.08f) << "the car is too small to see (towing, the camera frames the trailer too)";
    RunShell("rm -rf '" + dir + "'");
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelStart, ::testing::Range(1, 11),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace tg::testing
