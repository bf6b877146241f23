// Cameras, culling, effects and the drawn frame.

#include <gtest/gtest.h>

#include "support/TestPictures.h"
#include "support/WindowRequired.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "tests/support/EngineWorld.h"

namespace tg {
namespace {

class SceneTest : public testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.scene = "draw", .quiet = true});
        Screen::SetResolution(1280, 720, false);
        camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->transform().SetPosition({0, 2, -10});
        cam = camGo->AddComponent<Camera>();
        cam->farClipPlane = 200;
    }
    // A 320 × 180 window through the real drawing path, on SDL's offscreen driver when there is
    // no X server; null (with the reason) where no display works.
    std::unique_ptr<WindowBackends> OpenSmallWindow(std::string& err) { return testing::OpenTestWindow(*engine, 320, 180, err); }
    void AddSun() {
        GameObject* sun = GameObject::Create("Sun");
        sun->transform().SetEulerAngles({50, 30, 0});
        sun->AddComponent<Light>()->type = LightType::Directional;
    }
    MeshRenderer* Box(const char* name, Vector3 at, Vector3 size, Color color) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* mf = go->AddComponent<MeshFilter>();
        mf->generator.kind = "box";
        mf->generator.size = size;
        auto* mr = go->AddComponent<MeshRenderer>();
        auto mat = std::make_shared<Material>();
        mat->color = color;
        mat->smoothness = 0;
        mr->materials = {mat};
        return mr;
    }
    // Draws two frames and returns the second one's picture (rows from the top).
    std::shared_ptr<Texture> Shoot(WindowBackends& win, const char* name) {
        return testing::TakePicture(*engine, win, std::string("render_test_") + name);
    }
    // A car's body from the generated hull and cabin, its floor `clearance` m above the ground.
    GameObject* CarBody(Vector3 at, float clearance, Color paint, const char* shader = "standard") {
        GameObject* car = GameObject::Create("Car");
        car->transform().SetPosition(at);
        auto mat = std::make_shared<Material>();
        mat->color = paint;
        mat->shader = shader;
        auto part = [&](const char* kind, Vector3 size, float y) {
            GameObject* go = GameObject::Create(kind);
            go->transform().SetParent(&car->transform(), false);
            go->transform().SetLocalPosition({0, y, 0});
            auto* mf = go->AddComponent<MeshFilter>();
            mf->generator.kind = kind;
            mf->generator.size = size;
            go->AddComponent<MeshRenderer>()->materials = {mat, mat};
        };
        part("car_hull", {1.8f, 0.6f, 4.2f}, clearance + 0.3f);
        part("car_cabin", {1.5f, 0.5f, 1.9f}, clearance + 0.6f);
        return car;
    }
    void Cull() {
        FrameScene s;
        Culling::Gather(s);
        Culling::RunCameras(s);
    }
    GameObject* camGo = nullptr;
    Camera* cam = nullptr;
};

// The runner's culling goes through the renderers and the enabled cameras instead of every
// component: the same cameras in the same order, the same renderers and the same visibility as
// the full gather, whatever order things were made, enabled or moved between scenes in.
TEST_F(SceneTest, CullingForVisibilityOnlyMatchesTheFullGather) {
    auto addCamera = [](const char* name, float depth, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        Camera* c = go->AddComponent<Camera>();
        c->depth = depth;
        c->farClipPlane = 200;
        return c;
    };
    Camera* late = addCamera("Late", 0, {0, 2, 30});
    Camera* low = addCamera("Low", -1, {0, 2, 60});
    Camera* kept = addCamera("Kept", 0, {0, 2, 90});
    DontDestroyOnLoad(&kept->gameObject());
    Camera* off = addCamera("Off", -2, {0, 2, 120});
    off->SetEnabled(false);
    // Enabled again: last in the list of enabled cameras, first among equals in the scene.
    cam->SetEnabled(false);
    cam->SetEnabled(true);
    GameObject* ahead = CarBody({0, 0, 10}, 0, Color::Red());
    GameObject* behind = CarBody({0, 0, -40}, 0, Color::Blue());   // behind every camera
    GameObject* hidden = CarBody({0, 0, 35}, 0, Color::Black());
    hidden->SetActive(false);
    ahead->GetComponentInChildren<MeshRenderer>()->SetEnabled(false);
    GameObject* far = CarBody({500, 0, 0}, 0, Color::White());
    for (MeshRenderer* r : hidden->GetComponentsInChildren<MeshRenderer>(true)) r->Internal_SetVisible(true);

    FrameScene full, seen;
    Culling::Gather(full);
    Culling::GatherForVisibility(seen);
    EXPECT_EQ(seen.cameras, full.cameras);
    ASSERT_EQ(full.cameras.size(), 4u);
    EXPECT_EQ(full.cameras[0], low);
    auto sorted = [](std::vector<Renderer*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(seen.renderers), sorted(full.renderers));
    auto visibility = [&] {
        std::vector<std::pair<MeshRenderer*, bool>> out;
        for (GameObject* car : {ahead, behind, hidden, far})
            for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) out.push_back({r, r->isVisible()});
        std::sort(out.begin(), out.end());
        return out;
    };
    Culling::RunCameras(full);
    const auto afterFull = visibility();
    for (auto [r, v] : afterFull) r->Internal_SetVisible(!v);
    Culling::GatherForVisibility(seen);
    Culling::RunCameras(seen);
    EXPECT_EQ(visibility(), afterFull);
    EXPECT_FALSE(hidden->GetComponentInChildren<MeshRenderer>(true)->isVisible()) << "inactive: reads invisible";
    EXPECT_FALSE(far->GetComponentInChildren<MeshRenderer>()->isVisible());
    EXPECT_FALSE(behind->GetComponentInChildren<MeshRenderer>()->isVisible());
    EXPECT_TRUE(ahead->GetComponentsInChildren<MeshRenderer>()[1]->isVisible());
    EXPECT_NE(std::find(full.cameras.begin(), full.cameras.end(), late), full.cameras.end());
}

TEST_F(SceneTest, WorldToScreenPutsTheViewCentreInTheMiddle) {
    Vector3 ahead = cam->WorldToScreenPoint({0, 2, 10});
    EXPECT_NEAR(ahead.x, 640, 0.5f);
    EXPECT_NEAR(ahead.y, 360, 0.5f);
    EXPECT_NEAR(ahead.z, 20, 1e-3f) << "metres in front";
    EXPECT_GT(cam->WorldToScreenPoint({3, 2, 10}).x, 640) << "right is right";
    EXPECT_GT(cam->WorldToScreenPoint({0, 5, 10}).y, 360) << "up is up (y from the bottom)";
    EXPECT_LT(cam->WorldToScreenPoint({0, 2, -20}).z, 0) << "behind";
    Ray r = cam->ScreenPointToRay({640, 360});
    EXPECT_NEAR(r.direction.z, 1, 1e-4f);
    // Top edge at half the field of view.
    Vector3 top = cam->WorldToScreenPoint({0, 2 + 20 * std::tan(30 * 3.14159265f / 180), 10});
    EXPECT_NEAR(top.y, 720, 0.5f);
}

TEST_F(SceneTest, CullingSetsVisibilityAlsoWithoutAWindow) {
    struct Row { const char* name; Vector3 at; int layer; bool visible; };
    const Row rows[] = {
        {"straight ahead", {0, 0, 10}, 0, true},
        {"behind the camera", {0, 0, -30}, 0, false},
        {"far off to the side", {200, 0, 0}, 0, false},
        {"past the far plane", {0, 0, 400}, 0, false},
        {"ahead on a layer the camera skips", {0, 0, 10}, 11, false},
        {"partly in view at the edge", {14.5f, 2, 10}, 0, true},
    };
    cam->cullingMask = ~(1 << 11);
    std::vector<MeshRenderer*> rs;
    for (const Row& r : rows) {
        rs.push_back(Box(r.name, r.at, {2, 2, 2}, Color::White()));
        rs.back()->gameObject().SetLayer(r.layer);
    }
    Cull();
    for (size_t i = 0; i < rs.size(); ++i) EXPECT_EQ(rs[i]->isVisible(), rows[i].visible) << rows[i].name;
    rs[0]->SetEnabled(false);
    Cull();
    EXPECT_FALSE(rs[0]->isVisible()) << "a disabled renderer is never visible";
    camGo->SetActive(false);
    Cull();
    EXPECT_FALSE(rs[5]->isVisible()) << "no camera sees anything";
}

TEST_F(SceneTest, CullingFollowsTheCurvedWorld) {
    // Far ahead and high: out of view on a flat world, bent down into it.
    MeshRenderer* r = Box("Hill top", {0, 120, 150}, {2, 2, 2}, Color::White());
    Cull();
    EXPECT_FALSE(r->isVisible());
    Shader::SetGlobalFloat("_CurvatureY", 0.003f);
    Cull();
    EXPECT_TRUE(r->isVisible());
    EXPECT_NEAR(Shader::BendWorldPoint({0, 120, 150}, {0, 2, -10}).y, 120 - 0.003f * 160 * 160, 1e-2f);
}

TEST_F(SceneTest, ParticlesTakeOverridesAndDie) {
    GameObject* go = GameObject::Create("Dust");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->Stop();
    ps->main.maxParticles = 3;
    EmitParams p;
    p.SetPosition({1, 2, 3});
    p.SetVelocity({0, 1, 0});
    p.SetStartSize(2.5f);
    p.SetStartLifetime(0.5f);
    p.SetStartColor(Color::Red());
    ps->Emit(p, 1);
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_EQ(ps->particles()[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(ps->particles()[0].size, 2.5f);
    EXPECT_EQ(ps->particles()[0].color, Color::Red());
    ps->Simulate(0.25f);
    EXPECT_NEAR(ps->particles()[0].position.y, 2.25f, 1e-4f);
    ps->Simulate(0.3f);
    EXPECT_EQ(ps->particleCount(), 0) << "lived its half second";
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 3) << "held to maxParticles";
    EmitParams dead;
    dead.SetStartLifetime(0);
    ps->Clear();
    ps->Emit(dead, 1);
    EXPECT_EQ(ps->particleCount(), 0) << "no life, no particle";
}

// The quality level caps the live particles of all systems together; a destroyed system gives
// its share back (else effects die out after a few scene loads) and a copy starts empty.
TEST_F(SceneTest, TheParticleBudgetIsSharedAndGivenBack) {
    std::vector<QualityLevel> levels = QualitySettings::levels();
    int before = QualitySettings::GetQualityLevel();
    std::vector<QualityLevel> small = levels;
    for (auto& l : small) l.particleBudget = 50;
    QualitySettings::SetLevels(small, 0);
    int base = ParticleSystem::liveParticlesOverall();
    auto make = [](const char* name) {
        GameObject* go = GameObject::Create(name);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->Stop(false, true);
        ps->main.maxParticles = 1000;
        ps->main.startLifetime = 100;
        return ps;
    };
    ParticleSystem* a = make("Smoke");
    ParticleSystem* b = make("Dust");
    a->Emit(30);
    b->Emit(30);
    EXPECT_EQ(a->particleCount(), 30);
    EXPECT_EQ(b->particleCount(), 20) << "the rest of the shared budget";
    GameObject* copy = Instantiate(a->gameObject());
    EXPECT_EQ(copy->GetComponent<ParticleSystem>()->particleCount(), 0);
    EXPECT_EQ(ParticleSystem::liveParticlesOverall(), base + 50);
    DestroyImmediate(&a->gameObject());
    EXPECT_EQ(ParticleSystem::liveParticlesOverall(), base + 20);
    b->Emit(100);
    EXPECT_EQ(b->particleCount(), 50);
    QualitySettings::SetLevels(levels, before);
}

TEST_F(SceneTest, PlayingSystemsEmitAtTheirRateWithChildren) {
    GameObject* go = GameObject::Create("Exhaust");
    auto* ps = go->AddComponent<ParticleSystem>();
    GameObject* child = GameObject::Create("Sparks", &go->transform());
    auto* cps = child->AddComponent<ParticleSystem>();
    for (auto* s : {ps, cps}) {
        s->Stop(false, true);
        s->main.startLifetime = 10;
        s->emission.rateOverTime = 20;
    }
    ps->Play(true);
    EXPECT_TRUE(cps->isPlaying());
    for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
    EXPECT_EQ(ps->particleCount(), 10) << "20 per second for half a second";
}

TEST_F(SceneTest, TrailsLayPointsAndForgetThemAfterTheirTime) {
    GameObject* go = GameObject::Create("Skid");
    auto* t = go->AddComponent<TrailRenderer>();
    t->time = 1.0f;
    t->minVertexDistance = 0.5f;
    for (int i = 0; i < 30; ++i) {
        go->transform().SetPosition({0, 0, i * 0.25f});
        engine->Frame(0.1f);
    }
    // Every second frame moved far enough; only the last second's points remain.
    EXPECT_GE(t->positionCount(), 5);
    EXPECT_LE(t->positionCount(), 6);
    EXPECT_NEAR(t->GetPosition(t->positionCount() - 1).z, 7.0f, 0.26f);
    t->Clear();
    EXPECT_EQ(t->positionCount(), 0);
#ifndef NDEBUG
    EXPECT_DEATH(t->GetPosition(0), "trail point index out of range");  // a caller's mistake: checked builds stop
#endif
}

// A lit red box on green ground under the sky, drawn through the real window path with SDL's
// offscreen driver (or the X server that is there).
TEST_F(SceneTest, ScreenshotShowsSkyGroundAndALitObject) {
    std::string err;
    std::unique_ptr<WindowBackends> window = OpenSmallWindow(err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    WindowBackends& win = *window;

    AddSun();
    GameObject* ground = GameObject::Create("Ground");
    auto* gf = ground->AddComponent<MeshFilter>();
    gf->generator.kind = "plane";
    gf->generator.size = {400, 0, 400};
    auto* gr = ground->AddComponent<MeshRenderer>();
    auto green = std::make_shared<Material>();
    green->color = {0.2f, 0.6f, 0.2f, 1};
    gr->materials = {green};
    Box("Box", {0, 1, 0}, {3, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    camGo->transform().SetPosition({0, 2, -8});

    auto path = std::filesystem::path(TG_BINARY_DIR) / "render_test_shot.png";
    engine->Frame(1.0f / 60);
    win.RequestScreenshot(path.string());
    engine->Frame(1.0f / 60);
    bool ok = false;
    ASSERT_TRUE(win.ScreenshotTaken(ok, err));
    ASSERT_TRUE(ok) << err;
    auto img = Texture::LoadFile(path.string(), &err);
    ASSERT_TRUE(img) << err;
    ASSERT_EQ(img->width, 320);
    Color top = img->GetPixel(160, 3), bottom = img->GetPixel(160, 176), middle = img->GetPixel(160, 100);
    EXPECT_GT(top.b, 0.6f) << "sky at the top";
    EXPECT_GT(top.b, top.r + 0.1f);
    EXPECT_GT(bottom.g, bottom.r + 0.1f) << "ground at the bottom";
    EXPECT_GT(bottom.g, bottom.b + 0.1f);
    EXPECT_GT(middle.r, 0.45f) << "a lit red object in the middle";
    EXPECT_GT(middle.r, 2 * middle.g);
    std::filesystem::remove(path);
}

// Renderers that share a mesh and a material are drawn together, yet each keeps its own place
// and its own colour override.
TEST_F(SceneTest, SharedMeshesDrawTogetherWithTheirOwnPlaceAndColour) {
    std::string err;
    std::unique_ptr<WindowBackends> window = OpenSmallWindow(err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    WindowBackends& win = *window;
    AddSun();
    camGo->transform().SetPosition({0, 1, -10});
    MeshRenderer* boxes[3];
    for (int i = 0; i < 3; ++i) boxes[i] = Box("Box", {-3.0f + 3.0f * i, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    for (MeshRenderer* b : boxes) b->materials = boxes[0]->materials;  // one shared material
    boxes[1]->propertyBlock.SetColor({0.1f, 0.2f, 0.9f, 1});
    auto path = std::filesystem::path(TG_BINARY_DIR) / "render_test_shared.png";
    win.RequestScreenshot(path.string());
    engine->Frame(1.0f / 60);
    bool ok = false;
    ASSERT_TRUE(win.ScreenshotTaken(ok, err));
    ASSERT_TRUE(ok) << err;
    EXPECT_LE(RenderStats::last().drawCalls, 4) << "sky, shadow casters and the boxes in a handful of calls";
    auto img = Texture::LoadFile(path.string(), &err);
    ASSERT_TRUE(img) << err;
    for (int i = 0; i < 3; ++i) {
        Vector3 sp = cam->WorldToScreenPoint(boxes[i]->transform().position());
        Color c = img->GetPixel(static_cast<int>(sp.x), 180 - 1 - static_cast<int>(sp.y));
        SCOPED_TRACE(i);
        if (i == 1) EXPECT_GT(c.b, c.r + 0.2f) << "the override";
        else EXPECT_GT(c.r, c.b + 0.2f) << "the shared colour";
    }
    std::filesystem::remove(path);
}

// The window path, offscreen: a changed mesh goes to the GPU once, and the quality levels really
// change the drawn scene's resolution and the sun's shadow map.
TEST_F(SceneTest, ChangedMeshesUploadOnceAndQualityLevelsChangeTheDrawing) {
    std::string err;
    std::unique_ptr<WindowBackends> window = OpenSmallWindow(err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    AddSun();
    MeshRenderer* a = Box("A", {-2, 1, 0}, {1, 1, 1}, Color::Red());
    Box("B", {2, 1, 0}, {1, 2, 1}, Color::Blue());
    const RenderStats& st = RenderStats::last();
    engine->Frame(1.0f / 60);
    EXPECT_EQ(st.meshUploads, 2) << "two new meshes";
    engine->Frame(1.0f / 60);
    EXPECT_EQ(st.meshUploads, 0) << "nothing changed";
    Mesh& m = a->meshFilter()->MutableMesh();
    engine->Frame(1.0f / 60);
    EXPECT_EQ(st.meshUploads, 1) << "the object's own copy";
    for (Vector3& v : m.vertices) v *= 1.5f;
    m.RecalculateBounds();
    m.MarkChanged();
    engine->Frame(1.0f / 60);
    EXPECT_EQ(st.meshUploads, 1) << "the written mesh, once";
    engine->Frame(1.0f / 60);
    EXPECT_EQ(st.meshUploads, 0);

    int before = QualitySettings::GetQualityLevel();
    for (int i = 0; i < QualitySettings::levelCount(); ++i) {
        QualitySettings::SetQualityLevel(i);
        const QualityLevel& q = QualitySettings::current();
        engine->Frame(1.0f / 60);
        SCOPED_TRACE(q.name);
        EXPECT_EQ(st.sceneWidth, std::max(1, static_cast<int>(320 * std::clamp(q.renderScale, 0.25f, 1.0f))));
        EXPECT_EQ(st.shadowMapSize, q.shadowMapSize);
        EXPECT_EQ(st.msaaSamples, q.msaaSamples) << "anti-aliasing samples";
    }
    QualitySettings::SetQualityLevel(before);
    const auto& levels = QualitySettings::levels();
    EXPECT_LT(levels.front().renderScale, levels.back().renderScale);
    EXPECT_LT(levels.front().shadowMapSize, levels.back().shadowMapSize);
    EXPECT_LT(levels.front().particleBudget, levels.back().particleBudget);
    EXPECT_EQ(levels.front().msaaSamples, 0) << "Low draws without anti-aliasing";
    for (size_t i = 1; i < levels.size(); ++i) EXPECT_GE(levels[i].msaaSamples, 4) << levels[i].name;
}

// The shadow of a car on the ground, seen from above with the car itself left out of the picture
// (its layer is not in the camera's mask, yet it still casts): at every level with shadows it is
// dark all across, with no hole in the middle, softly edged, and the lit ground around it is even
// (no acne).
TEST_F(SceneTest, ACarsShadowIsAFilledSoftShapeOnEvenGround) {
    std::string err;
    std::unique_ptr<WindowBackends> window = OpenSmallWindow(err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({65, 20, 0});
    sun->AddComponent<Light>()->type = LightType::Directional;
    const Vector3 toSun = -sun->transform().forward();
    GameObject* ground = GameObject::Create("Ground");
    auto* gf = ground->AddComponent<MeshFilter>();
    gf->generator.kind = "plane";
    gf->generator.size = {200, 0, 200};
    auto grey = std::make_shared<Material>();
    grey->color = {0.5f, 0.5f, 0.5f, 1};
    grey->smoothness = 0;
    ground->AddComponent<MeshRenderer>()->materials = {grey};
    GameObject* car = CarBody({0, 0, 0}, 0.3f, {0.8f, 0.1f, 0.1f, 1});
    car->SetLayer(9);
    for (int i = 0; i < car->transform().childCount(); ++i) car->transform().GetChild(i)->gameObject().SetLayer(9);
    cam->cullingMask = ~(1 << 9);
    // The shadow of the middle of the body (about 0.6 m up) lies off along the sun's direction.
    const Vector3 centre = Vector3{0, 0.6f, 0} - toSun * (0.6f / toSun.y);
    camGo->transform().SetPosition(centre + Vector3{0, 8, 0});
    camGo->transform().SetEulerAngles({90, 0, 0});

    const int before = QualitySettings::GetQualityLevel();
    for (int level = 0; level < QualitySettings::levelCount(); ++level) {
        QualitySettings::SetQualityLevel(level);
        const QualityLevel& q = QualitySettings::current();
        if (q.shadowMapSize <= 0) continue;
        SCOPED_TRACE(q.name);
        auto img = Shoot(*window, "shadow");
        ASSERT_TRUE(img);
        auto luma = [&](Vector3 world) {
            Vector3 sp = cam->WorldToScreenPoint(world);
            Color c = img->GetPixel(static_cast<int>(sp.x), 180 - 1 - static_cast<int>(sp.y));
            return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        };
        // Lit ground: the corners of the picture, all alike.
        float litMin = 1, litMax = 0;
        for (float x : {-5.0f, 5.0f})
            for (float z : {-3.5f, 3.5f})
                for (float d = 0; d < 0.5f; d += 0.1f) {
                    float l = luma(centre + Vector3{x + d, 0, z});
                    litMin = std::min(litMin, l);
                    litMax = std::max(litMax, l);
                }
        EXPECT_LT(litMax - litMin, 0.03f) << "lit ground from " << litMin << " to " << litMax;
        // The core of the shadow: a grid over the middle of the body's footprint, dark everywhere.
        float coreMax = 0;
        for (float x = -0.5f; x <= 0.51f; x += 0.25f)
            for (float z = -1.5f; z <= 1.51f; z += 0.25f) coreMax = std::max(coreMax, luma(centre + Vector3{x, 0, z}));
        EXPECT_LT(coreMax, 0.75f * litMin) << "the shadow's core is dark everywhere (no hole)";
        // Soft: across the side edge, from the core out to lit ground, several steps in between.
        int between = 0;
        for (float x = 0.4f; x < 1.6f; x += 0.02f) {
            float l = luma(centre + Vector3{x, 0, 0});
            if (l > coreMax + 0.1f * (litMin - coreMax) && l < litMin - 0.1f * (litMin - coreMax)) ++between;
        }
        std::printf("[shadow] %s: lit ground %.3f to %.3f, core at most %.3f, %d samples 2 cm apart on the edge\n", q.name.c_str(),
                    litMin, litMax, coreMax, between);
        EXPECT_GE(between, 4) << "samples 2 cm apart between shadow and light";
    }
    QualitySettings::SetQualityLevel(before);
}

// Multisampling blends the pixels along a car's outline: a red car, unlit, against the sky, drawn
// at full resolution with and without anti-aliasing, and at Medium.
TEST_F(SceneTest, AntiAliasingBlendsTheOutlineOfACar) {
    std::string err;
    std::unique_ptr<WindowBackends> window = OpenSmallWindow(err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    CarBody({0, 0, 0}, 0.3f, {1, 0, 0, 1}, "unlit");
    camGo->transform().SetPosition({4, 2.2f, -6});
    camGo->transform().LookAt({0, 0.8f, 0});
    // Pixels whose redness lies well between the car's and the sky's.
    auto blended = [](const Texture& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                Color c = img.GetPixel(x, y);
                float redness = c.r - std::max(c.g, c.b);  // the sky at most about 0, the car 1
                if (redness > 0.25f && redness < 0.75f) ++n;
            }
        return n;
    };
    const std::vector<QualityLevel> shipped = QualitySettings::levels();
    const int before = QualitySettings::GetQualityLevel();
    QualityLevel sharp{"Sharp", 0, 40, 1.0f, 600, 2, 0}, smooth{"Smooth", 0, 40, 1.0f, 600, 2, 4};
    QualitySettings::SetLevels({sharp, smooth}, 0);
    auto a = Shoot(*window, "sharp");
    QualitySettings::SetQualityLevel(1);
    auto b = Shoot(*window, "smooth");
    QualitySettings::SetLevels(shipped, 1);
    auto c = Shoot(*window, "medium");
    QualitySettings::SetQualityLevel(before);
    ASSERT_TRUE(a && b && c);
    const int none = blended(*a), some = blended(*b), medium = blended(*c);
    std::printf("[outline] blended pixels: %d without anti-aliasing, %d with 4 samples, %d at %s\n", none, some, medium,
                shipped[1].name.c_str());
    EXPECT_LT(none, 10) << "without anti-aliasing the outline is a hard step";
    EXPECT_GT(some, 60) << "with four samples the outline is blended";
    EXPECT_GT(medium, 60);
}

} // namespace
} // namespace tg
