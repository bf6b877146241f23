// Lamps and skid marks in a real window: the window program plays a scripted drive and writes
// screenshots, whose pixels must show the brake lamps brighter red while braking, the headlights
// lighting the road ahead at night, the hazard lamps blinking at half a second, and dark marks on
// the asphalt after a handbrake turn. Like the rig's window test, this runs under SDL's offscreen
// driver or Xvfb and skips cleanly without either (fails under TG_REQUIRE_WINDOW, as in CI).
#include <gtest/gtest.h>

#include "support/ProgramRun.h"
#include "support/WindowRequired.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

using namespace tg;
using tg::testing::RunResult;
using tg::testing::RunShell;
using tg::testing::SummaryLine;

namespace {

const std::string kBinary = TG_BINARY_DIR "/tengates";
constexpr int W = 640, H = 360;

float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Rectangle in screen pixels from the bottom left, clipped to the picture.
struct Box {
    int x0, y0, x1, y1;
    Box Clipped() const { return {std::max(0, x0), std::max(0, y0), std::min(W - 1, x1), std::min(H - 1, y1)}; }
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Shot {
    std::shared_ptr<Texture> image;
    Color At(int x, int y) const { return image->GetPixel(x, H - 1 - y); }
    template <class F> double Sum(Box b, F f) const {
        b = b.Clipped();
        double s = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) s += f(At(x, y));
        return s;
    }
    template <class F> double Mean(Box b, F f) const {
        b = b.Clipped();
        const double n = std::max(1, (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1));
        return Sum(b, f) / n;
    }
};

// Plays `scene` in the window with `script` and a screenshot at each time; returns the shots and the
// car's screen box (from the summary line) or skips the test when no window can open.
struct WindowRun {
    bool ran = false;
    std::vector<Shot> shots;
    Box car{};
};

WindowRun Play(const std::string& name, const std::string& scene, const std::string& script, const std::vector<float>& times) {
    WindowRun run;
    // A folder of this test process's own: runs from other checkouts may share the temp folder.
    const std::string dir = ::testing::TempDir() + "/tg_windowed_lights_" + std::to_string(getpid());
    RunShell("mkdir -p '" + dir + "'");
    const std::string control = dir + "/" + name + ".ctl";
    std::ofstream(control) << script;
    const std::string data = dir + "/" + name + "_data";
    RunShell("rm -rf '" + data + "'");
    std::string args = " --scene " + scene + " --control " + control + " --resolution 640x360 --data-dir " + data + " --quiet";
    std::vector<std::string> files;
    for (size_t i = 0; i < times.size(); ++i) {
        files.push_back(dir + "/" + name + "_" + std::to_string(i) + ".png");
        std::remove(files.back().c_str());
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", times[i]);
        args += std::string(" --screenshot-at ") + t + " " + files.back();
    }
    const std::string env = "ALSOFT_DRIVERS=null ";
    RunResult r = RunShell(env + "SDL_VIDEODRIVER=offscreen " + kBinary + args);
    if (r.exitCode != 0 && RunShell("command -v xvfb-run").exitCode == 0)
        r = RunShell(env + "xvfb-run -a -s '-screen 0 1280x720x24' " + kBinary + args);
    if (r.exitCode != 0) return run;
    run.ran = true;
    for (const std::string& f : files) {
        std::string error;
        Shot s{Texture::LoadFile(f, &error)};
        EXPECT_TRUE(s.image) << f << ": " << error;
        if (!s.image) return run;
        EXPECT_EQ(s.image->width, W);
        run.shots.push_back(std::move(s));
    }
    const nlohmann::json summary = SummaryLine(r.out);
    if (summary.contains("camera") && summary["camera"].contains("vehicleScreenBox")) {
        const auto b = summary["camera"]["vehicleScreenBox"];
        run.car = Box{static_cast<int>(b[0].get<float>()), static_cast<int>(b[1].get<float>()),
                      static_cast<int>(b[2].get<float>()), static_cast<int>(b[3].get<float>())};
    }
    return run;
}

// A glowing brake lamp: full red, far above green and blue (the tail lamps glow a darker red).
double Red(Color c) { return c.r > 0.85f && c.r - std::max(c.g, c.b) > 0.55f ? 1.0 : 0.0; }
// An indicator's amber: bright red and green well above blue.
double Amber(Color c) { return c.r > 0.55f && c.g > 0.3f && c.g < 0.95f * c.r && c.b < 0.45f * c.g ? 1.0 : 0.0; }

TEST(WindowedLights, AtNightBrakeLampsHeadlightsAndHazardsShowInThePicture) {
    if (access(kBinary.c_str(), X_OK) != 0) TG_SKIP_WITHOUT_WINDOW() << "the window program is not built";
    // The night scene starts with the headlights on. Roll away, brake, stop, then the hazards.
    const std::string script =
        "0 Acceleration=0.35\n"
        "3 Acceleration=0 BrakeReverse=0.6\n"
        "3.8 BrakeReverse=0 HandBrake=1\n"
        "4 AlarmTurn\n";
    const std::vector<float> times = {2.6f, 3.3f, 4.25f, 4.75f, 5.25f, 5.75f};
    WindowRun run = Play("night_lamps", "samples/night", script, times);
    if (!run.ran) TG_SKIP_WITHOUT_WINDOW() << "no display: neither the offscreen driver nor Xvfb opened a window";
    ASSERT_EQ(run.shots.size(), times.size());
    const Box car = run.car.Clipped();
    ASSERT_GT(car.x1 - car.x0, 20) << "the car is not on screen";
    const Shot &rolling = run.shots[0], &braking = run.shots[1];

    // Brake lamps: the car's picture holds more glowing red while braking.
    const double redRolling = rolling.Sum(car, Red), redBraking = braking.Sum(car, Red);
    EXPECT_GT(redBraking, 2 * redRolling + 10) << "brake lamps: " << redRolling << " rolling, " << redBraking << " braking";

    // Headlights: the road just ahead of the car (just above its box on screen) is brighter than
    // the road beside it at the same distance, out of the beams' cone.
    const int w = car.x1 - car.x0, h = car.y1 - car.y0, cx = (car.x0 + car.x1) / 2;
    const Box ahead{cx - w / 6, car.y1 + 2, cx + w / 6, car.y1 + 2 + h / 5};
    const Box left{cx - 13 * w / 10, ahead.y0, cx - 9 * w / 10, ahead.y1};
    const Box right{cx + 9 * w / 10, ahead.y0, cx + 13 * w / 10, ahead.y1};
    const double lit = rolling.Mean(ahead, Luma);
    const double beside = 0.5 * (rolling.Mean(left, Luma) + rolling.Mean(right, Luma));
    std::printf("[night] bright red pixels %.0f rolling, %.0f braking; road luma %.3f ahead, %.3f beside\n", redRolling,
                redBraking, lit, beside);
    EXPECT_GT(lit, 2 * beside + 0.02) << "headlights: road ahead " << lit << ", beside " << beside;

    // Hazards: amber in the car's picture on, off, on, off at the half period of 0.5 s.
    std::vector<double> amber;
    for (size_t i = 2; i < run.shots.size(); ++i) amber.push_back(run.shots[i].Sum(car, Amber));
    std::printf("[night] amber pixels %.0f %.0f %.0f %.0f at 4.25, 4.75, 5.25, 5.75 s\n", amber[0], amber[1], amber[2], amber[3]);
    EXPECT_GT(amber[0], amber[1] + 6) << "on " << amber[0] << " off " << amber[1];
    EXPECT_GT(amber[2], amber[1] + 6) << "on again " << amber[2];
    EXPECT_GT(amber[2], amber[3] + 6) << "off again " << amber[3];
}

TEST(WindowedLights, AHandbrakeTurnLeavesDarkMarksOnTheAsphalt) {
    if (access(kBinary.c_str(), X_OK) != 0) TG_SKIP_WITHOUT_WINDOW() << "the window program is not built";
    const std::string script =
        "0 Acceleration=0.5\n"
        "3 Horizontal=1 HandBrake=1\n"
        "4.5 Acceleration=0 Horizontal=0 BrakeReverse=1\n";
    WindowRun run = Play("skid_marks", "samples/skid_pad", script, {2.9f, 6.0f});
    if (!run.ran) TG_SKIP_WITHOUT_WINDOW() << "no display: neither the offscreen driver nor Xvfb opened a window";
    ASSERT_EQ(run.shots.size(), 2u);
    // Marks are much darker than the grey asphalt. Counted in the lower two thirds of the picture,
    // away from the car and the shadow under it (its box grown a little) and from the dashboard.
    const Box car = run.car;
    const int gx = (car.x1 - car.x0) / 8, gy = (car.y1 - car.y0) / 8;
    const Box away{car.x0 - gx, car.y0 - gy, car.x1 + gx, car.y1 + gy};
    const Box dashboard{W - 260, 0, W - 1, 130};
    auto dark = [&](const Shot& s) {
        std::vector<float> l;
        for (int y = 0; y < 2 * H / 3; ++y)
            for (int x = 0; x < W; ++x)
                if (!away.Contains(x, y) && !dashboard.Contains(x, y)) l.push_back(Luma(s.At(x, y)));
        std::vector<float> sorted = l;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const float asphalt = sorted[sorted.size() / 2];
        return static_cast<int>(std::count_if(l.begin(), l.end(), [&](float v) { return v < 0.6f * asphalt; }));
    };
    const int before = dark(run.shots[0]), after = dark(run.shots[1]);
    std::printf("[skid marks] %d dark pixels before the turn, %d after\n", before, after);
    EXPECT_GT(after, before + 150) << "dark pixels on the asphalt: " << before << " before the turn, " << after << " after";
}

}  // namespace
