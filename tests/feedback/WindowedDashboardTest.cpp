// The rev counter in a real window at 1280x720, on the desktop and the mobile layouts: in the
// picture every number of the scale is there (bright glyphs on the dark dial where the layout puts
// it) and the dial between two numbers is dark. Runs under SDL's offscreen video driver and skips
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

TEST(WindowedDashboard, TheRevCounterShowsItsNumbersOnBothLayouts) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Prefs::UseMemory();
    Engine::Options o;
    o.contentRoot = TG_SOURCE_DIR "/content";
    o.headless = false;
    auto engine = std::make_unique<Engine>(o);
    WindowOptions w;
    w.width = 1280;
    w.height = 720;
    w.audio = false;
    w.vsync = false;
    auto window = std::make_unique<WindowBackends>(*engine, w);
    std::string error;
    if (!window->ok(&error)) TG_SKIP_WITHOUT_WINDOW() << "no window: " << error;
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
    engine->Frame(1.0f / 60);
    car->SetEnabled(false);
    car->EngineRPM = 1500;   // the needle low on the dial, away from most numbers

    const std::string dir = ::testing::TempDir() + "/tg_dashboard_window_" + std::to_string(getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    for (const char* rigName : {"rigs/player_desktop", "rigs/player_mobile"}) {
        SCOPED_TRACE(rigName);
        GameObject* tpl = Resources::LoadTemplate(rigName);
        ASSERT_NE(tpl, nullptr);
        GameObject* rigGo = Instantiate(*tpl);
        ASSERT_TRUE(rigGo->GetComponent<PlayerController>()->Initialize(car));
        TachometerScale* scale = rigGo->GetComponentInChildren<TachometerScale>();
        ASSERT_TRUE(scale && scale->Labels.size() == 8u);
        const std::string shot = dir + "/dial.png";
        std::remove(shot.c_str());
        for (int i = 0; i < 3; ++i) { window->PumpEvents(); engine->Frame(1.0f / 60); }
        window->RequestScreenshot(shot);
        bool taken = false, ok = false;
        for (int i = 0; i < 5 && !taken; ++i) {
            window->PumpEvents();
            engine->Frame(1.0f / 60);
            taken = window->ScreenshotTaken(ok, error);
        }
        ASSERT_TRUE(taken && ok) << error;
        auto image = Texture::LoadFile(shot, &error);
        ASSERT_TRUE(image) << error;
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
        engine->Frame(1.0f / 60);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    window.reset();
    engine.reset();
}

}  // namespace
