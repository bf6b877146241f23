// The roster's vehicles told apart by their outlines: each one drawn alone through the real
// window path from behind and above, where the chase camera sees it, and from the side. Outlines
// are compared after scaling each to its own bounding box, so two vehicles differ by their shape
// (cabin, boot, bed, nose, rider), not only by their size.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/Backends.h"
#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Texture.h"
#include "support/TestPictures.h"
#include "support/WindowRequired.h"
#include "vehicle/VehicleFixture.h"

namespace tg {
namespace {

constexpr int W = 320, H = 180, Grid = 48;
const char* const kRoster[] = {"cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup",
                               "cars/police", "cars/rally", "bikes/road_bike", "bikes/dirt_bike"};

// An outline scaled into a Grid × Grid square (its bounding box stretched to fill it).
using Outline = std::array<bool, Grid * Grid>;

class BodyLooks : public testing::DrivingWorld {
protected:
    std::shared_ptr<Texture> Picture(WindowBackends& win, const std::string& name) {
        return testing::TakePicture(*engine, win, "body_looks_" + name);
    }
    // The pixels where the picture differs from the empty sky, boxed and scaled.
    static Outline Trace(const Texture& shot, const Texture& sky, int* pixels) {
        std::vector<bool> mask(W * H);
        int x0 = W, x1 = -1, y0 = H, y1 = -1;
        *pixels = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Color a = shot.GetPixel(x, y), b = sky.GetPixel(x, y);
                if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.06f) continue;
                mask[y * W + x] = true;
                ++*pixels;
                x0 = std::min(x0, x); x1 = std::max(x1, x);
                y0 = std::min(y0, y); y1 = std::max(y1, y);
            }
        Outline o{};
        if (x1 < x0) return o;
        for (int j = 0; j < Grid; ++j)
            for (int i = 0; i < Grid; ++i) {
                const int x = x0 + (x1 - x0) * (2 * i + 1) / (2 * Grid), y = y0 + (y1 - y0) * (2 * j + 1) / (2 * Grid);
                o[j * Grid + i] = mask[y * W + x];
            }
        return o;
    }
    static float Differ(const Outline& a, const Outline& b) {
        int both = 0, either = 0;
        for (int k = 0; k < Grid * Grid; ++k) {
            both += a[k] && b[k];
            either += a[k] || b[k];
        }
        return either ? 1.0f - static_cast<float>(both) / either : 0.0f;
    }
};

TEST_F(BodyLooks, EveryRosterVehiclesOutlineDiffersFromEveryOtherFromBehindAndFromTheSide) {
    std::string err;
    auto window = testing::OpenTestWindow(*engine, W, H, err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>()->type = LightType::Directional;
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();

    struct View { const char* name; Vector3 from, at; };
    // Behind and above like the chase camera; square on from the left.
    const View views[] = {{"chase", {0, 2.2f, -6.5f}, {0, 0.7f, 0}}, {"side", {-8, 0.8f, 0}, {0, 0.7f, 0}}};
    std::vector<std::array<Outline, 2>> outlines;
    std::array<std::shared_ptr<Texture>, 2> sky;
    for (int v = 0; v < 2; ++v) {
        eye->transform().SetPosition(views[v].from);
        eye->transform().LookAt(views[v].at);
        sky[v] = Picture(*window, std::string("sky_") + views[v].name);
        ASSERT_TRUE(sky[v]);
    }
    for (const char* name : kRoster) {
        SCOPED_TRACE(name);
        GameObject* tpl = Resources::LoadTemplate(name);
        ASSERT_NE(tpl, nullptr);
        GameObject* go = Instantiate(*tpl, {0, 0, 0}, Quaternion::Identity());
        ASSERT_NE(go, nullptr);
        if (Rigidbody* rb = go->GetComponent<Rigidbody>()) rb->SetIsKinematic(true);
        if (Transform* vfx = go->transform().Find("VFX")) vfx->gameObject().SetActive(false);
        std::array<Outline, 2> o{};
        for (int v = 0; v < 2; ++v) {
            eye->transform().SetPosition(views[v].from);
            eye->transform().LookAt(views[v].at);
            std::string file = std::string(name) + "_" + views[v].name;
            for (char& c : file) if (c == '/') c = '_';
            auto shot = Picture(*window, file);
            ASSERT_TRUE(shot);
            int pixels = 0;
            o[v] = Trace(*shot, *sky[v], &pixels);
            EXPECT_GT(pixels, 400) << views[v].name << ": the vehicle fills a fair part of the picture";
        }
        outlines.push_back(o);
        Destroy(go);
        engine->Frame(1.0f / 60);
    }
    // Every pair apart in at least one of the two views, by a clear margin: shapes that differ
    // in a few pixels' noise would be near 0, the same vehicle twice is 0.
    float closest = 1;
    for (size_t a = 0; a < outlines.size(); ++a)
        for (size_t b = a + 1; b < outlines.size(); ++b) {
            const float chase = Differ(outlines[a][0], outlines[b][0]), side = Differ(outlines[a][1], outlines[b][1]);
            std::printf("%-16s %-16s chase %.3f side %.3f\n", kRoster[a], kRoster[b], chase, side);
            closest = std::min(closest, std::max(chase, side));
            EXPECT_GT(std::max(chase, side), 0.09f) << kRoster[a] << " and " << kRoster[b] << " have one outline";
        }
    std::printf("closest pair apart by %.3f\n", closest);
}

} // namespace
} // namespace tg
