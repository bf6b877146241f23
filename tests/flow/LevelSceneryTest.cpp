// The level scenery scripts: the curved world and its camera roll, the culling fix, the weather
// table, shuttling and straight-driving bodies, fading 3D texts and the camera path holders.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Culling.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "flow/LevelScenery.h"
#include "flow/TextMesh.h"
#include "flow/SceneryGroup.h"
#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"
#include "tests/support/EngineWorld.h"

namespace tg {
namespace {

// Runs scenery components in an engine with physics and compares their state with values worked
// out by hand. Most tests build an object inactive, fill in its fields, activate it and advance
// whole frames with Run before checking. Shader globals and the random generator are shared state,
// so SetUp resets both. The quality level is shared as well, and the test that changes it puts it
// back itself.
class LevelScenery : public testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.physics = true});
        Shader::ClearGlobals();
        // A fixed seed makes random draws, and so the checks on them, repeat from run to run.
        Random::InitState(7);
    }
    void TearDown() override {
        Shader::ClearGlobals();
        StopEngine();
    }
    void Run(float seconds, float dt = 1.0f / 60) {
        // Rounds to the nearest whole frame, so a quotient a hair under 84 still gives 84 frames
        // for 1.4 s. A time of 0.02 s at 1/60 s gives one frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) engine->Frame(dt);
    }
    Camera* MakeCamera() {
        GameObject* go = GameObject::Create("MainCamera");
        go->SetTag("MainCamera");
        return go->AddComponent<Camera>();
    }
    // Components added to this object can have their fields set before activation starts them.
    static GameObject* Inactive(const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        return go;
    }
    // Euler angles may come back as 0 to 360, so a small negative roll reads as a large angle.
    // Mapping 357 to -3 lets rolls near zero be compared directly.
    static float Roll(const Transform& t) {
        float z = t.localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    }
};

TEST_F(LevelScenery, CurveWithoutUpdatesKeepsTheEndTargetsAndTheCreationRoll) {
    Camera* cam = MakeCamera();
    GameObject* go = Inactive("Curve");
    auto* c = go->AddComponent<CurveController>();
    c->EndX = 0.001f;
    c->EndY = 0.0015f;
    c->Distance = 40;
    // With updates off, the shader gets the end values at once, the vertical one negated, while
    // the camera keeps the roll derived from startX.
    c->canUpdate = false;
    c->TimeToChange = 100;  // no flip within the run
    go->SetActive(true);
    EXPECT_EQ(CurveController::Static(), c);
    EXPECT_GE(c->startX, -0.002f);
    EXPECT_LE(c->startX, 0.002f);
    const float roll = Roll(cam->transform());
    EXPECT_NEAR(roll, CurveController::RollFor(c->startX), 1e-3f);
    Run(2);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CurvatureX"), 0.001f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CurvatureY"), -0.0015f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Dist"), 40);
    EXPECT_NEAR(Roll(cam->transform()), roll, 1e-3f);
}

TEST_F(LevelScenery, CurveEasesTowardItsTargetsAndFlipsThemOnTheirTimers) {
    Camera* cam = MakeCamera();
    GameObject* go = Inactive("Curve");
    auto* c = go->AddComponent<CurveController>();
    c->EndX = 0.002f;
    c->EndY = 0.001f;
    c->SpeedToChange = 2;
    c->TimeToChange = 1.5f;  // vertical flips at 1.5 s, 3 s, 4.5 s …; sideways at 6 s
    go->SetActive(true);
    Run(1.4f);
    EXPECT_FLOAT_EQ(c->TargetY, -0.001f);
    EXPECT_NEAR(c->CurveX, 0.002f, 2e-4f);
    EXPECT_NEAR(c->CurveY, -0.001f, 2e-4f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CurvatureX"), c->CurveX);
    // At 1.6 s the first vertical flip has passed and the sideways target still has its first
    // value.
    Run(0.2f);
    EXPECT_FLOAT_EQ(c->TargetY, 0.001f);
    EXPECT_FLOAT_EQ(c->TargetX, 0.002f);
    Run(4.5f);  // 6.1 s: the sideways target has flipped once, the vertical one four times
    EXPECT_FLOAT_EQ(c->TargetX, -0.002f);
    // Four flips are an even number, so the vertical target is back at its first value, -0.001.
    EXPECT_FLOAT_EQ(c->TargetY, -0.001f);
    Run(3);  // the roll follows the sideways curvature
    EXPECT_NEAR(Roll(cam->transform()), CurveController::RollFor(c->CurveX), 0.3f);
    // A negative sideways curvature must give a negative roll, and a clearly visible one, not just
    // a value close to zero.
    EXPECT_LT(Roll(cam->transform()), -3.0f);
}

TEST_F(LevelScenery, CurveFindsACameraMadeAfterItAndGivesItTheCullFix) {
    GameObject* go = Inactive("Curve");
    auto* c = go->AddComponent<CurveController>();
    c->canUpdate = false;
    go->SetActive(true);
    // No camera exists when the controller is activated, so it has to look again in a later frame.
    // It must then roll the camera and add the cull fix even with canUpdate off.
    Camera* cam = MakeCamera();  // the rig's camera comes later
    Run(0.1f);
    EXPECT_NE(cam->GetComponent<cullFixer>(), nullptr);
    EXPECT_NEAR(Roll(cam->transform()), CurveController::RollFor(c->startX), 1e-3f);
}

TEST_F(LevelScenery, CullFixCullsWideAndDrawsWithTheStoredView) {
    Camera* cam = MakeCamera();
    cam->fieldOfView = 60;
    auto* fix = cam->gameObject().AddComponent<cullFixer>();
    // A box 60 degrees to the side: outside a 60 degree view, inside the 179 degree one.
    GameObject* box = GameObject::Create("Box");
    // The direction is atan(17.3 / 10), about 60 degrees from straight ahead, while a 60 degree
    // view reaches only 30 degrees to each side of its axis.
    box->transform().SetPosition({17.3f, 0, 10});
    box->AddComponent<MeshFilter>()->generator.kind = "box";
    box->AddComponent<MeshRenderer>();
    Run(0.05f);
    EXPECT_FLOAT_EQ(fix->originalValue, 60);
    cam->fieldOfView = 75;  // another component widens the view after the store
    float drawnWith = 0;
    FrameScene scene;
    Culling::Gather(scene);
    // The callback runs while the camera draws, so it catches the view angle in force at that
    // moment. Reading 60 rather than 75 shows that the stored value wins, and the visible box
    // shows that culling used the wide angle.
    Culling::RunCameras(scene, [&](Camera& c, const std::vector<Renderer*>&) { drawnWith = c.fieldOfView; });
    EXPECT_FLOAT_EQ(drawnWith, 60);
    EXPECT_TRUE(box->GetComponent<MeshRenderer>()->isVisible());
}

TEST_F(LevelScenery, WeatherTableByBuildIndex) {
    using S = Rain_Snow::Switch;
    struct Row { int index; S snow, rain; };
    // Only indices 1 to 10 change anything; 0, 11 and -1 lie just outside and leave both effects
    // as they are. Rain is switched on at 6 alone and is never switched off by this table.
    const Row rows[] = {{0, S::Unchanged, S::Unchanged}, {1, S::Shown, S::Unchanged},  {2, S::Hidden, S::Unchanged},
                        {3, S::Shown, S::Unchanged},     {4, S::Hidden, S::Unchanged}, {5, S::Hidden, S::Unchanged},
                        {6, S::Shown, S::Shown},         {7, S::Hidden, S::Unchanged}, {8, S::Shown, S::Unchanged},
                        {9, S::Hidden, S::Unchanged},    {10, S::Hidden, S::Unchanged}, {11, S::Unchanged, S::Unchanged},
                        {-1, S::Unchanged, S::Unchanged}};
    for (const Row& r : rows) {
        const Rain_Snow::Weather w = Rain_Snow::ForBuildIndex(r.index);
        EXPECT_EQ(w.snow, r.snow) << "build index " << r.index;
        EXPECT_EQ(w.rain, r.rain) << "build index " << r.index;
    }
}

TEST_F(LevelScenery, MoveRBShuttlesBetweenItsEndsInItsParentsSpace) {
    struct Case { const char* name; bool physicsMove; };
    for (Case k : {Case{"by setting the position", false}, Case{"by a physics move", true}}) {
        SCOPED_TRACE(k.name);
        GameObject* parent = GameObject::Create("Parent");
        // The offset tells local from world space: ends given at x = 0 must turn into world points
        // at x = 100.
        parent->transform().SetPosition({100, 0, 0});
        GameObject* go = Inactive("Mover");
        go->transform().SetParent(&parent->transform(), false);
        auto* rb = go->AddComponent<Rigidbody>();
        // A kinematic body is not pulled by gravity or pushed by contacts, so only MoveRB decides
        // where it is.
        rb->SetIsKinematic(true);
        go->AddComponent<BoxCollider>();
        auto* m = go->AddComponent<MoveRB>();
        m->StartPosition = {0, 1, 0};
        m->EndPosition = {0, 1, 10};
        m->Speed = 10;
        m->UseRBMovePosition = k.physicsMove;
        go->SetActive(true);
        Run(0.5f);
        EXPECT_EQ(m->GlobalStartPosition, (Vector3{100, 1, 0}));
        EXPECT_EQ(m->GlobalEndPosition, (Vector3{100, 1, 10}));
        // Half a second at 10 m/s is 5 m; the tolerance leaves room for the body to lag a little
        // behind that.
        EXPECT_NEAR(go->transform().position().z, 4.8f, 0.45f);
        // After 1.5 s it has covered 15 m: 10 m out and 5 m back, so the target is the start
        // again.
        Run(1.0f);  // reached the far end at about 1 s, half way back at 1.5 s
        EXPECT_EQ(m->TargetPosition, m->GlobalStartPosition);
        EXPECT_NEAR(go->transform().position().z, 5.0f, 0.45f);
        EXPECT_NEAR(go->transform().position().x, 100, 1e-3f);
        // Destroying the parent takes the mover with it, so the second case begins without
        // leftovers from the first.
        DestroyImmediate(parent);
    }
}

TEST_F(LevelScenery, MoveRBWithEqualEndsStaysAtThatPoint) {
    GameObject* go = Inactive("Mover");
    go->transform().SetPosition({9, 9, 9});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    go->AddComponent<BoxCollider>();
    auto* m = go->AddComponent<MoveRB>();
    // Equal ends leave no direction to travel in. The body starts elsewhere, so it must first get
    // to the point, and at speed 100 it must neither overshoot nor jitter, since the comparison is
    // exact.
    m->StartPosition = m->EndPosition = {3, 2, 1};
    m->Speed = 100;
    go->SetActive(true);
    Run(1);
    EXPECT_EQ(go->transform().position(), (Vector3{3, 2, 1}));
    EXPECT_EQ(m->TargetPosition, (Vector3{3, 2, 1}));
}

TEST_F(LevelScenery, StraightDriverKeepsFiveMetresPerSecondAlongItsNose) {
    GameObject* go = GameObject::Create("Truck");
    // Turning the nose away from +z makes the test fail for a driver that moves along the world
    // axis; 2 s at 5 m/s must give x = 10.
    go->transform().SetRotation(Quaternion::Euler({0, 90, 0}));  // nose along +x
    go->AddComponent<Move_Car>();
    Run(2);
    EXPECT_NEAR(go->transform().position().x, 10, 0.1f);
    EXPECT_NEAR(go->transform().position().z, 0, 1e-3f);
}

TEST_F(LevelScenery, TextFadesOnceAndIsGoneAfterItsTime) {
    struct Case { const char* name; DisappearingText::DisappearAction action; bool enterStarts; };
    for (Case k : {Case{"on entering", DisappearingText::DisappearAction::Enter, true},
                   Case{"on leaving", DisappearingText::DisappearAction::Exit, false}}) {
        SCOPED_TRACE(k.name);
        GameObject* go = GameObject::Create("Sign");
        auto* text = go->AddComponent<TextMesh>();
        text->SetText("Go left");
        auto* d = go->AddComponent<DisappearingText>();
        d->Text = Ref<TextMesh>(text);
        d->DisappearTime = 2;
        d->Action = k.action;
        auto* trigger = go->AddComponent<BoxCollider>();
        // The text destroys its own object, so the raw pointer would dangle; this reference turns
        // false instead.
        Ref<GameObject> alive(go);
        // The handlers are called directly, so no physics overlap is needed. Entering must start
        // the fade only when the action is Enter; after leaving, both cases are fading.
        d->OnTriggerEnter(*trigger);
        EXPECT_EQ(d->Fading(), k.enterStarts);
        d->OnTriggerExit(*trigger);
        EXPECT_TRUE(d->Fading());
        Run(1);
        // If a touch restarted the 2 s fade at 1 s, the object would live until 3 s. It must still
        // be there at 1.9 s and gone at 2.1 s.
        d->OnTriggerEnter(*trigger);  // touched again: the fade already runs
        d->OnTriggerExit(*trigger);
        ASSERT_TRUE(alive);
        EXPECT_NEAR(text->color.a, 0.5f, 0.03f);
        // The fade must reach the renderer's own colour too, not just the text's field.
        EXPECT_NEAR(go->GetComponent<MeshRenderer>()->propertyBlock.color.a, text->color.a, 1e-6f);
        Run(0.9f);
        EXPECT_TRUE(alive);
        Run(0.2f);
        EXPECT_FALSE(alive);
    }
}

TEST_F(LevelScenery, TextMeshLightsTheCellsOfItsGlyphsCentred) {
    // "I" has 11 lit cells, "-" 5, a space none; each cell is two triangles.
    struct Case { const char* text; size_t cells; };
    // Cells add up over the glyphs: "I-I" has 11 + 5 + 11 = 27, which makes 162 indices at six per
    // cell. A line break adds no cells, and a small "i" gives as many as the capital.
    for (Case k : {Case{"I", 11}, Case{"-", 5}, Case{" ", 0}, Case{"I-I", 27}, Case{"I\nI", 22}, Case{"i", 11}}) {
        const Mesh m = TextMesh::Build(k.text, 1.4f);
        EXPECT_EQ(m.triangles().size(), k.cells * 6) << k.text;
        if (k.cells == 0) continue;
        const Bounds& b = m.bounds();
        EXPECT_NEAR(b.center.x, 0, 1e-4f) << k.text;
        // One line is 1.4 high over 7 rows, or 0.2 a row, so 16 rows give a limit of 3.2 that also
        // has to hold the two-line text.
        EXPECT_LE(b.Size().y, 1.4f * 16 / 7 + 1e-4f) << k.text;
    }
    EXPECT_NEAR(TextMesh::Build("I", 1.4f).bounds().Size().y, 1.4f, 1e-4f);
}

TEST_F(LevelScenery, CameraPathHoldersHideTheirPaths) {
    GameObject* path = GameObject::Create("Camera_path");
    GameObject* holder = Inactive("Holder");
    holder->AddComponent<Camera_path_Enabled_disabled>()->Camera_path_object = Ref<GameObject>(path);
    holder->SetActive(true);
    Run(0.05f);
    EXPECT_FALSE(path->activeSelf());
    // Shown again, so that the second component has something to hide.
    path->SetActive(true);
    auto* onOff = holder->AddComponent<Camera_path_On_Off>();
    onOff->Camera_path = Ref<GameObject>(path);
    // Slowed time checks the other effect of Disable_Camera_path: it sets the time scale back to 1
    // as well as hiding the path.
    Time::SetTimeScale(0.2f);
    onOff->Disable_Camera_path();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(path->activeSelf());
}

// A group of `n` items along x, 2 m apart, each turned 90 degrees and scaled 2 across, 3 up.
SceneryGroup* MakeGroup(int n, bool thinned) {
    GameObject* go = GameObject::Create("Trees");
    go->SetActive(false);
    GameObject* proto = GameObject::Create("Tree", &go->transform());
    proto->SetActive(false);
    proto->AddComponent<MeshFilter>()->generator.kind = "box";
    proto->AddComponent<MeshRenderer>();
    auto* g = go->AddComponent<SceneryGroup>();
    g->Prototype = Ref<GameObject>(proto);
    g->Thinned = thinned;
    // Each item is eight numbers in a row: position x, y, z, then three angles in degrees, then
    // the scale across (used for x and z) and the scale up.
    for (int i = 0; i < n; ++i)
        for (float v : {2.0f * i, 0.0f, 5.0f, 0.0f, 90.0f, 0.0f, 2.0f, 3.0f}) g->Items.push_back(v);
    go->SetActive(true);
    return g;
}

TEST_F(LevelScenery, SceneryGroupPlacesItsCopiesAndThinsThemByQuality) {
    // The quality level outlives this test's objects, so it is kept here and set back at the end.
    const int start = QualitySettings::GetQualityLevel();
    QualitySettings::SetQualityLevel(QualitySettings::levelCount() - 1);
    SceneryGroup* g = MakeGroup(40, true);
    SceneryGroup* fixed = MakeGroup(40, false);
    ASSERT_EQ(g->Count(), 40);
    EXPECT_EQ(g->ShownCount(), 40);
    // Child 3 is therefore item 2, placed at x = 2 * 2 = 4.
    const Transform& third = *g->transform().GetChild(3);  // child 0 is the prototype
    EXPECT_EQ(third.localPosition(), (Vector3{4, 0, 5}));
    EXPECT_EQ(third.localScale(), (Vector3{2, 3, 2}));
    EXPECT_NEAR(third.eulerAngles().y, 90, 1e-3f);
    EXPECT_TRUE(third.gameObject().GetComponent<MeshFilter>()->sharedMesh() ==
                g->Prototype->GetComponent<MeshFilter>()->sharedMesh()) << "copies share the mesh";

    std::vector<bool> high;
    for (int i = 1; i <= 40; ++i) high.push_back(g->transform().GetChild(i)->gameObject().activeSelf());
    // One more than the group size, so the first comparison in the loop passes whatever the top
    // level shows.
    int previous = 41;
    for (int level = QualitySettings::levelCount() - 1; level >= 0; --level) {
        SCOPED_TRACE("quality level " + std::to_string(level));
        QualitySettings::SetQualityLevel(level);
        // One frame is enough for the group to notice the new quality level and show or hide its
        // copies.
        Run(0.02f);
        // The shown count may miss the exact share slightly: a share of 0.5 means 20 of 40, and 19
        // to 21 pass.
        EXPECT_NEAR(g->ShownCount(), g->KeepShare(level) * 40, 1.5f);
        EXPECT_LE(g->ShownCount(), previous);
        previous = g->ShownCount();
        EXPECT_EQ(fixed->ShownCount(), 40) << "a group that is not thinned keeps all";
    }
    EXPECT_LT(g->ShownCount(), 20);
    // The lowest level shows a subset of what the higher ones show.
    for (int i = 1; i <= 40; ++i) {
        if (g->transform().GetChild(i)->gameObject().activeSelf()) {
            EXPECT_TRUE(high[static_cast<size_t>(i - 1)]);
        }
    }
    QualitySettings::SetQualityLevel(start);
}

TEST_F(LevelScenery, SceneryGroupLeavesOutItemsItCannotPlace) {
    LogRecorder log;
    GameObject* go = GameObject::Create("Rocks");
    go->SetActive(false);
    GameObject* proto = GameObject::Create("Rock", &go->transform());
    proto->SetActive(false);
    auto* g = go->AddComponent<SceneryGroup>();
    g->Prototype = Ref<GameObject>(proto);
    // These 19 numbers make two full items of eight and a tail of three. The first item is placed,
    // the second has a NAN position, and the tail is too short to be an item.
    g->Items = {0, 0, 0, 0, 0, 0, 1, 1,   NAN, 0, 0, 0, 0, 0, 1, 1,   5, 0, 0};
    go->SetActive(true);
    EXPECT_EQ(g->Count(), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);  // the broken tail and the item that is not finite
    GameObject* empty = GameObject::Create("Nothing");
    empty->SetActive(false);
    auto* none = empty->AddComponent<SceneryGroup>();
    // The item itself is complete, but no prototype is set, so nothing can be copied: the count
    // stays 0 and one more error brings the total to 3.
    none->Items = {0, 0, 0, 0, 0, 0, 1, 1};
    empty->SetActive(true);
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

} // namespace
} // namespace tg
