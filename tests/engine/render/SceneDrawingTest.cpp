// Cameras, culling, effects and the drawn frame.

#include <gtest/gtest.h>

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

namespace tg {
namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetEcho(false);
        engine = std::make_unique<Engine>(Engine::Options{});
        SceneManager::CreateEmptyScene("draw");
        Screen::SetResolution(1280, 720, false);
        Shader::ClearGlobals();
        camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->transform().SetPosition({0, 2, -10});
        cam = camGo->AddComponent<Camera>();
        cam->farClipPlane = 200;
    }
    void TearDown() override {
        engine.reset();
        Shader::ClearGlobals();
        Debug::SetEcho(true);
    }
    // A 320 × 180 window through the real drawing path, on SDL's offscreen driver when there is
    // no X server; null (with the reason) where no display works.
    std::unique_ptr<WindowBackends> OpenSmallWindow(std::string& err) {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions wo;
        wo.width = 320;
        wo.height = 180;
        wo.audio = false;
        wo.vsync = false;
        auto win = std::make_unique<WindowBackends>(*engine, wo);
        if (!win->ok(&err)) return nullptr;
        return win;
    }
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
    void Cull() {
        FrameScene s;
        Culling::Gather(s);
        Culling::RunCameras(s);
    }
    std::unique_ptr<Engine> engine;
    GameObject* camGo = nullptr;
    Camera* cam = nullptr;
};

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
    }
    QualitySettings::SetQualityLevel(before);
    const auto& levels = QualitySettings::levels();
    EXPECT_LT(levels.front().renderScale, levels.back().renderScale);
    EXPECT_LT(levels.front().shadowMapSize, levels.back().shadowMapSize);
    EXPECT_LT(levels.front().particleBudget, levels.back().particleBudget);
}

} // namespace
} // namespace tg
