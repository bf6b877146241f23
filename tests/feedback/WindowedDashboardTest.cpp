// The rev counter in a real window at 1280x720, on the desktop and the mobile layouts: in the
// picture every number of the scale is there (bright glyphs on the dark dial where the layout puts
// it) and the dial between two numbers is dark. And the mobile buttons read over bright ground
// (ice, snow) and over dark ground (asphalt). Runs under SDL's offscreen video driver and skips
// cleanly without it (fails under TG_REQUIRE_WINDOW, as in CI).
#include <gtest/gtest.h>

#include "support/WindowRequired.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backends/Backends.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Texture.h"
#include "engine/platform/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "feedback/Dashboard.h"
#include "feedback/TachometerScale.h"
#include "game/PlayerController.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"

using namespace tg;

namespace {

float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A window of its own for a test, or null (with the reason) where none opens.
struct Window {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowBackends> backends;
    std::string error;
    bool Open() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        Prefs::UseMemory();
        Engine::Options o;
        o.contentRoot = TG_SOURCE_DIR "/content";
        o.headless = false;
        engine = std::make_unique<Engine>(o);
        WindowOptions w;
        w.width = 1280;
        w.height = 720;
        w.audio = false;
        w.vsync = false;
        backends = std::make_unique<WindowBackends>(*engine, w);
        return backends->ok(&error);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            backends->PumpEvents();
            engine->Frame(1.0f / 60);
        }
    }
    // The next frame as a picture (null, with `error`, when it could not be taken).
    std::shared_ptr<Texture> Shot(const std::string& path) {
        std::remove(path.c_str());
        backends->RequestScreenshot(path);
        bool taken = false, ok = false;
        for (int i = 0; i < 5 && !taken; ++i) {
            Frames(1);
            taken = backends->ScreenshotTaken(ok, error);
        }
        if (!taken || !ok) return nullptr;
        return Texture::LoadFile(path, &error);
    }
    ~Window() {
        backends.reset();
        engine.reset();
    }
};

std::string TempFolder(const char* name) {
    const std::string dir = ::testing::TempDir() + "/" + name + "_" + std::to_string(getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    return dir;
}

TEST(WindowedDashboard, TheRevCounterShowsItsNumbersOnBothLayouts) {
    Window window;
    if (!window.Open()) TG_SKIP_WITHOUT_WINDOW() << "no window: " << window.error;
    SceneManager::CreateEmptyScene("dashboard_window");

    GameObject* carGo = GameObject::Create("Car_0");
    carGo->AddComponent<Rigidbody>()->SetIsKinematic(true);
    CarController* car = carGo->AddComponent<CarController>();
    for (float x : {-0.8f, 0.8f})
        for (float z : {1.2f, -1.2f}) {
            GameObject* wheel = GameObject::Create("Wheel", &carGo->transform());
            wheel->transform().SetLocalPosition({x, -0.3f, z});
            wheel->AddComponent<WheelCollider>();
            car->Wheels.emplace_back(wheel->AddComponent<Wheel>());
        }
    window.Frames(1);
    car->SetEnabled(false);
    car->EngineRPM = 1500;   // the needle low on the dial, away from most numbers

    const std::string dir = TempFolder("tg_dashboard_window");
    for (const char* rigName : {"rigs/player_desktop", "rigs/player_mobile"}) {
        SCOPED_TRACE(rigName);
        GameObject* tpl = Resources::LoadTemplate(rigName);
        ASSERT_NE(tpl, nullptr);
        GameObject* rigGo = Instantiate(*tpl);
        ASSERT_TRUE(rigGo->GetComponent<PlayerController>()->Initialize(car));
        TachometerScale* scale = rigGo->GetComponentInChildren<TachometerScale>();
        ASSERT_TRUE(scale && scale->Labels.size() == 8u);
        window.Frames(3);
        auto image = window.Shot(dir + "/dial.png");
        ASSERT_TRUE(image) << window.error;
        ASSERT_EQ(image->width, 1280);

        // Bright pixels in a box of screen pixels (from the bottom left) about a point.
        auto bright = [&](Vector2 c, float halfW, float halfH) {
            int n = 0;
            for (int y = static_cast<int>(c.y - halfH); y <= static_cast<int>(c.y + halfH); ++y)
                for (int x = static_cast<int>(c.x - halfW); x <= static_cast<int>(c.x + halfW); ++x)
                    if (x >= 0 && y >= 0 && x < image->width && y < image->height) n += Luma(image->GetPixel(x, image->height - 1 - y)) > 0.6f;
            return n;
        };
        auto centre = [](Component& c) {
            Vector2 q[4];
            c.GetComponent<RectTransform>()->GetScreenCorners(q);
            return (q[0] + q[2]) * 0.5f;
        };
        Vector2 q[4];
        scale->Labels[0]->GetComponent<RectTransform>()->GetScreenCorners(q);
        const float px = (q[2] - q[1]).Magnitude() / scale->Labels[0]->GetComponent<RectTransform>()->sizeDelta.x;  // px per unit
        const float glyph = scale->Labels[0]->fontSize * px;
        EXPECT_GE(glyph, 14.0f) << "numbers at least 14 px tall";
        for (size_t i = 0; i < scale->Labels.size(); ++i) {
            const Vector2 at = centre(*scale->Labels[i]);
            EXPECT_GE(bright(at, glyph * 0.35f, glyph * 0.45f), static_cast<int>(glyph)) << "number " << i << " is missing at " << at.x << ", " << at.y;
            if (i + 1 < scale->Labels.size()) {
                // Half-way between two numbers, on the same circle, the dial is bare.
                const Vector2 next = centre(*scale->Labels[i + 1]);
                const Vector2 hub = centre(*scale->Dashboard->CurrentGearText);
                Vector2 mid = (at + next) * 0.5f - hub;
                mid = hub + mid * ((at - hub).Magnitude() / std::max(1.0f, mid.Magnitude()));
                EXPECT_LE(bright(mid, glyph * 0.2f, glyph * 0.2f), 2) << "between numbers " << i << " and " << i + 1;
            }
        }
        Destroy(rigGo);
        window.Frames(1);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The on-screen buttons over a bright ground (a white backdrop: ice, snow) and a dark one
// (asphalt): over white the button's backing is clearly darker; over dark grey its rim is
// clearly lighter. Either way the player sees where to press.
TEST(WindowedDashboard, MobileButtonsReadOverBrightAndDarkGround) {
    Window window;
    if (!window.Open()) TG_SKIP_WITHOUT_WINDOW() << "no window: " << window.error;
    SceneManager::CreateEmptyScene("buttons_window");
    Application::SetMobilePlatform(true);
    GameObject* backdropGo = GameObject::Create("Ground");
    Canvas* canvas = backdropGo->AddComponent<Canvas>();
    canvas->sortingOrder = -100;
    RectTransform* full = backdropGo->AddComponent<RectTransform>();
    full->anchorMin = {0, 0};
    full->anchorMax = {1, 1};
    full->sizeDelta = {0, 0};
    Image* ground = backdropGo->AddComponent<Image>();
    ground->raycastTarget = false;
    GameObject* tpl = Resources::LoadTemplate("rigs/mobile_controls");
    ASSERT_NE(tpl, nullptr);
    GameObject* controls = Instantiate(*tpl);
    const std::string dir = TempFolder("tg_buttons_window");
    for (const char* name : {"AccelerometrButton", "LeftButton", "ChangeViewButton"}) {
        GameObject* button = controls->transform().Find(name) ? &controls->transform().Find(name)->gameObject() : nullptr;
        ASSERT_NE(button, nullptr) << name;
        for (float groundLuma : {0.95f, 0.2f}) {
            SCOPED_TRACE(std::string(name) + (groundLuma > 0.5f ? " over ice" : " over asphalt"));
            ground->color = Color(groundLuma, groundLuma, groundLuma, 1);
            window.Frames(2);
            ASSERT_TRUE(controls->activeInHierarchy()) << "the mobile controls show on a mobile platform";
            auto image = window.Shot(dir + "/buttons.png");
            ASSERT_TRUE(image) << window.error;
            Vector2 q[4];
            button->GetComponent<RectTransform>()->GetScreenCorners(q);
            const int x0 = static_cast<int>(std::min(q[0].x, q[2].x)), x1 = static_cast<int>(std::max(q[0].x, q[2].x));
            const int y0 = static_cast<int>(std::min(q[0].y, q[2].y)), y1 = static_cast<int>(std::max(q[0].y, q[2].y));
            auto luma = [&](int x, int y) { return Luma(image->GetPixel(x, image->height - 1 - y)); };
            // Inside: a spot between the centre and the edge, clear of the label.
            const float inside = luma(x0 + (x1 - x0) / 5, (y0 + y1) / 2);
            float rim = 0;
            for (int x = x0 - 3; x <= x0 + 4; ++x) rim = std::max(rim, luma(x, (y0 + y1) / 2));
            if (groundLuma > 0.5f) EXPECT_LT(inside, groundLuma - 0.3f) << "the backing vanishes over bright ground";
            else EXPECT_GT(rim, groundLuma + 0.3f) << "the rim vanishes over dark ground";
        }
    }
    Application::SetMobilePlatform(false);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
