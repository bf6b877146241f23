// The rig in a real window: a scripted five-second drive of the sandbox in the window program with
// a screenshot whose pixels must show the scene, the dashboard and the car in the lower middle; and
// a real key press sent through SDL's event queue reaching the player's input and camera. Both run
// under SDL's offscreen video driver (or Xvfb when it is there) and skip cleanly without either (fail, under TG_REQUIRE_WINDOW as in CI).
#include <gtest/gtest.h>

#include "support/ProgramRun.h"
#include "support/WindowRequired.h"

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "control/CameraController.h"
#include "control/UserInput.h"
#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"

using namespace tg;
using tg::testing::RunResult;
using tg::testing::RunShell;
using tg::testing::SummaryLine;

namespace {

const std::string kBinary = TG_BINARY_DIR "/tengates";

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
float Distance(Color a, Color b) { return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)); }

// Rectangle in screen pixels from the bottom left, as the game measures them.
struct Box { int x0, y0, x1, y1; };

TEST(WindowedRig, ScriptedDriveShowsTheSceneTheDashboardAndTheCar) {
    if (!Executable(kBinary)) TG_SKIP_WITHOUT_WINDOW() << "the window program is not built";
    // A folder of this test process's own: runs from other checkouts may share the temp folder.
    const std::string dir = ::testing::TempDir() + "/tg_windowed_rig_" + std::to_string(getpid());
    RunShell("mkdir -p '" + dir + "'");
    const std::string control = dir + "/rig_drive.txt";
    const std::string shot = dir + "/rig_drive.png";
    std::remove(shot.c_str());
    {
        std::ofstream f(control);
        f << "# half throttle away from the grid, a gentle curve, then straight\n"
             "0 Acceleration=0.6\n1.5 Horizontal=0.1\n3 Horizontal=0\n";
    }
    const int W = 640, H = 360;
    // A fresh save folder: the player's own progress (and chosen camera view) stays untouched.
    const std::string data = dir + "/rig_drive_data";
    RunShell("rm -rf '" + data + "'");
    const std::string frames = dir + "/rig_drive_frames.csv";
    std::remove(frames.c_str());
    const std::string args = " --scene sandbox --seconds 5.1 --control " + control + " --resolution 640x360" +
                             " --screenshot-at 5 " + shot + " --data-dir " + data + " --frame-log " + frames + " --quiet";
    const std::string env = "ALSOFT_DRIVERS=null ";
    RunResult run = RunShell(env + "SDL_VIDEODRIVER=offscreen " + kBinary + args);
    if (run.exitCode != 0 && RunShell("command -v xvfb-run").exitCode == 0)
        run = RunShell(env + "xvfb-run -a -s '-screen 0 1280x720x24' " + kBinary + args);
    if (run.exitCode != 0) TG_SKIP_WITHOUT_WINDOW() << "no display: neither the offscreen driver nor Xvfb opened a window";

    std::string error;
    auto image = Texture::LoadFile(shot, &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, W);
    ASSERT_EQ(image->height, H);
    // Pixel at screen position (x, y) from the bottom left.
    auto at = [&](int x, int y) { return image->GetPixel(x, H - 1 - y); };

    // The scene is drawn: the picture varies, and the sky above differs from the ground below.
    double sum = 0, sumSq = 0;
    for (int y = 0; y < H; y += 2)
        for (int x = 0; x < W; x += 2) {
            const float l = Luma(at(x, y));
            sum += l;
            sumSq += l * l;
        }
    const double n = (W / 2.0) * (H / 2.0);
    const double sd = std::sqrt(std::max(0.0, sumSq / n - (sum / n) * (sum / n)));
    EXPECT_GT(sd, 0.05) << "a nearly uniform picture";
    Color top, bottom;
    top = at(W / 2, H - 5);
    bottom = at(W / 6, 40);
    EXPECT_GT(Distance(top, bottom), 0.1f) << "sky and ground look alike";

    // The dashboard: a dark panel in the bottom-right corner (1920×1080 layout at a third of its
    // size: 187 × 107 px, 12 px from the edges) with bright readouts on it.
    const Box panel{W - 12 - 180, 12 + 6, W - 12 - 6, 12 + 100};
    int dark = 0, bright = 0, total = 0;
    for (int y = panel.y0; y < panel.y1; ++y)
        for (int x = panel.x0; x < panel.x1; ++x) {
            const float l = Luma(at(x, y));
            dark += l < 0.3f;
            bright += l > 0.7f;
            ++total;
        }
    EXPECT_GT(dark, total / 2) << "no dark dashboard panel in the bottom-right corner";
    EXPECT_GT(bright, 30) << "no bright readouts on the dashboard";

    // The car: the camera reports where the car's bounds fall on screen; that box is in the lower
    // middle, and its pixels stand apart from the road and grass just around it.
    const nlohmann::json summary = SummaryLine(run.out);

    // The frame log: a row per presented frame whose phases fit in its frame, and their means in
    // the summary.
    {
        std::ifstream f(frames);
        std::string header, row;
        ASSERT_TRUE(std::getline(f, header)) << "no frame log written";
        EXPECT_EQ(header, "frame,sim_time_s,frame_ms,update_ms,physics_ms,physics_steps,culling_ms,draw_ms,present_ms");
        int rows = 0, steps = 0;
        while (std::getline(f, row)) {
            std::vector<double> v;
            std::istringstream cells(row);
            for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stod(cell));
            ASSERT_EQ(v.size(), 9u) << row;
            for (double x : v) EXPECT_GE(x, 0.0) << row;
            EXPECT_LE(v[3] + v[4] + v[6] + v[7] + v[8], v[2] + 1e-3) << "phases beyond their frame: " << row;
            steps += static_cast<int>(v[5]);
            ++rows;
        }
        ASSERT_TRUE(summary.contains("frame_phases_ms")) << summary.dump();
        const auto& means = summary["frame_phases_ms"];
        EXPECT_EQ(means["frames"].get<int>(), rows);
        EXPECT_EQ(steps, summary["fixed_steps"].get<int>()) << "every physics step is in a logged frame";
        for (const char* phase : {"update", "physics", "culling", "draw", "present"}) EXPECT_GE(means[phase].get<double>(), 0.0) << phase;
        EXPECT_GT(means["draw"].get<double>(), 0.0) << "a drawn frame submits something";
    }
    ASSERT_TRUE(summary.contains("camera")) << run.out;
    ASSERT_TRUE(summary["camera"].contains("vehicleScreenBox")) << summary.dump();
    const auto b = summary["camera"]["vehicleScreenBox"];
    const float cx = (b[0].get<float>() + b[2].get<float>()) / 2, cy = (b[1].get<float>() + b[3].get<float>()) / 2;
    EXPECT_GT(cx, 0.3f * W);
    EXPECT_LT(cx, 0.7f * W);
    EXPECT_GT(cy, 0.05f * H);
    EXPECT_LT(cy, 0.5f * H) << "the car is not in the lower half";

    const Box car{std::max(0, static_cast<int>(b[0].get<float>())), std::max(0, static_cast<int>(b[1].get<float>())),
                  std::min(W - 1, static_cast<int>(b[2].get<float>())), std::min(H - 1, static_cast<int>(b[3].get<float>()))};
    ASSERT_GT(car.x1 - car.x0, 8);
    ASSERT_GT(car.y1 - car.y0, 4);
    // Surroundings: a band of pixels left and right of the car's box.
    const int band = std::max(4, (car.x1 - car.x0) / 3);
    std::vector<Color> around;
    for (int y = car.y0; y <= car.y1; ++y)
        for (int d = 1; d <= band; ++d) {
            if (car.x0 - d >= 0) around.push_back(at(car.x0 - d, y));
            if (car.x1 + d < W) around.push_back(at(car.x1 + d, y));
        }
    ASSERT_FALSE(around.empty());
    auto channelMedian = [&](auto get) {
        std::vector<float> v;
        for (const Color& c : around) v.push_back(get(c));
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const Color ground(channelMedian([](Color c) { return c.r; }), channelMedian([](Color c) { return c.g; }),
                       channelMedian([](Color c) { return c.b; }));
    int differ = 0, inside = 0;
    for (int y = car.y0; y <= car.y1; ++y)
        for (int x = car.x0; x <= car.x1; ++x) {
            differ += Distance(at(x, y), ground) > 0.12f;
            ++inside;
        }
    EXPECT_GT(differ, inside / 4) << "the car's box looks like the road around it";

    // The dashboard reads the moving car.
    ASSERT_TRUE(summary.contains("dashboard"));
    EXPECT_TRUE(summary["dashboard"]["shown"].get<bool>());
    EXPECT_NE(summary["dashboard"]["speed"].get<std::string>(), "0");
}

// A window of our own in this process: real SDL key events go through the window backend's event
// pump into the input, and from there to the rig bound to the sandbox's car.
class WindowedKeys : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        Prefs::UseMemory();
        Prefs::DeleteAll();
        Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";
        o.headless = false;
        engine = std::make_unique<Engine>(o);
        WindowOptions w;
        w.width = 320;
        w.height = 180;
        w.audio = false;
        w.vsync = false;
        window = std::make_unique<WindowBackends>(*engine, w);
        std::string error;
        if (!window->ok(&error)) TG_SKIP_WITHOUT_WINDOW() << "no window: " << error;
        ASSERT_TRUE(SceneManager::LoadSceneNow("sandbox", &error)) << error;
        Frames(3);
        const auto inputs = UserInput::Inputs();
        ASSERT_FALSE(inputs.empty()) << "the sandbox binds a player rig";
        input = inputs.front();
        cam = input->transform().root()->gameObject().GetComponentInChildren<CameraController>();
        ASSERT_NE(cam, nullptr);
    }
    void TearDown() override {
        window.reset();
        engine.reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            window->PumpEvents();
            engine->Frame(1.0f / 60.0f);
        }
    }
    static void PushKey(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowBackends> window;
    UserInput* input = nullptr;
    CameraController* cam = nullptr;
};

TEST_F(WindowedKeys, UpArrowDrivesAndTheViewKeyChangesThePreset) {
    EXPECT_FLOAT_EQ(input->Acceleration(), 0);
    PushKey(SDLK_UP, true);
    Frames(30);
    EXPECT_FLOAT_EQ(input->Acceleration(), 1) << "the held key reaches the throttle";
    PushKey(SDLK_UP, false);
    Frames(30);
    EXPECT_FLOAT_EQ(input->Acceleration(), 0);

    const ButtonBinding* view = nullptr;
    for (const ButtonBinding& b : Input::settings().buttons)
        if (b.name == "ChangeView" && !b.keys.empty()) view = &b;
    ASSERT_NE(view, nullptr);
    const SDL_Keycode viewKey = SDL_GetKeyFromName(KeyName(view->keys[0]));
    ASSERT_NE(viewKey, SDLK_UNKNOWN) << KeyName(view->keys[0]);
    const int before = cam->ActivePresetIndex;
    PushKey(viewKey, true);
    Frames(2);
    PushKey(viewKey, false);
    Frames(2);
    EXPECT_EQ(cam->ActivePresetIndex, (before + 1) % static_cast<int>(cam->CameraPresets.size()));
    EXPECT_EQ(Prefs::GetInt("CameraIndex0", -1), cam->ActivePresetIndex);
}

}  // namespace
