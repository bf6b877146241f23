// Real crashes: the shipping hatchback sent into a wall at a set speed, a few metres short of it,
// on the Bullet world. A second or two of game time per crash.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "damage/DetachableObject.h"
#include "damage/VehicleDamageController.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "game/GameController.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleFixture.h"
#include "engine/backends/Backends.h"
#include "engine/core/MeshFilter.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Texture.h"
#include "support/TestPictures.h"
#include "support/WindowRequired.h"

namespace tg {
namespace {

using testing::kStep;
constexpr float kWallZ = 4.0f;  // m ahead of the car's origin: its nose is about 2 m ahead

class CrashWorld : public testing::DrivingWorld {
protected:
    static GameObject* StaticBox(const char* name, Vector3 centre, Vector3 size, int layer) {
        GameObject* g = GameObject::Create(name);
        g->SetLayer(layer);
        g->transform().SetPosition(centre);
        g->AddComponent<BoxCollider>()->SetSize(size);
        return g;
    }
    // The hatchback rolling at `speed` towards a wall kWallZ ahead, then the crash.
    void Crash(float speed, float seconds = 1.5f) {
        Ground({40, 1, 80});
        StaticBox("Wall", {0, 1.5f, kWallZ + 0.5f}, {10, 3, 1}, 11);
        car = SpawnCar("cars/hatchback", {0, 0.02f, 0});
        ASSERT_NE(car, nullptr);
        vdc = car->GetComponent<VehicleDamageController>();
        ASSERT_NE(vdc, nullptr);
        vdc->OnDamageAction.Subscribe(this, [this](DamageData) { ++impacts; });
        engine->Simulate(0.3f, kStep);  // settle on the springs
        car->RB()->SetVelocity({0, 0, speed});
        engine->Simulate(seconds, kStep);
    }
    DetachableObject* Panel(const std::string& name) const {
        for (const Ref<DetachableObject>& d : vdc->DetachableObjects())
            if (d && d->gameObject().Name() == name) return d.Get();
        return nullptr;
    }
    float Health(const std::string& name) const {
        for (const DamageableObjectData& d : vdc->DamageableObjects())
            if (d.DamageableObject && d.DamageableObject->gameObject().Name() == name) return d.DamageableObject->Health;
        return -1;
    }
    const DamageMeshData* MeshOf(const std::string& name) const {
        for (const DamageMeshData& m : vdc->DamageableMeshes())
            if (m.Transform && m.Transform->gameObject().Name() == name) return &m;
        return nullptr;
    }

    CarController* car = nullptr;
    VehicleDamageController* vdc = nullptr;
    int impacts = 0;
};

TEST_F(CrashWorld, At15TheFrontDentsWithinTheBandTheFrontPartsLoseHealthAndTheCarStillDrives) {
    Crash(15);
    ASSERT_GT(impacts, 0);
    // One impact moves a vertex at most |F| × (DamageFactor × 0.6 × 0.01) × DeformMultiplier ×
    // curve(0) × the noise's largest weight 1.5: 15 × 0.006 × 0.3 × 1.5 = 0.0405 m.
    const float dent = vdc->MaxDent();
    EXPECT_GT(dent, 0.01f);
    EXPECT_LE(dent, impacts * 0.0405f);
    std::printf("15 m/s: %d impacts, largest dent %.4f m, engine %.1f, FL %.1f, RL %.1f\n", impacts, dent,
                Health("Engine"), Health("FL"), Health("RL"));
    // The rear half of the hull is beyond every dent radius (at most 0.9 m at 15 m/s).
    const DamageMeshData* hull = MeshOf("Hull");
    ASSERT_NE(hull, nullptr);
    auto fresh = Resources::LoadTemplate("cars/hatchback")->transform().Find("Body/Hull")->gameObject().GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_EQ(fresh->vertices.size(), hull->Verts.size());
    for (size_t i = 0; i < hull->Verts.size(); ++i)
        if (fresh->vertices[i].z < 0) {
            ASSERT_EQ(hull->Verts[i], fresh->vertices[i]) << "vertex " << i;
        }
    // The front takes the hit, the back does not.
    EXPECT_LT(Health("FL") + Health("FR"), 200);
    EXPECT_FLOAT_EQ(Health("RL"), 100);
    EXPECT_FLOAT_EQ(Health("RR"), 100);
    EXPECT_FALSE(Panel("BumperFront")->IsDetached());
    // It backs away from the wall under its own power.
    const float z = car->transform().position().z;
    control.brakeReverse = 1;
    engine->Simulate(3, kStep);
    EXPECT_LT(car->transform().position().z, z - 2);
}

// The 15 m/s crash in a picture, drawn through the real window path (SDL's offscreen driver where
// there is no display). The car after the crash, seen over its front wheel, is drawn twice
// in the same frame: with its dented meshes, and with the meshes it had before the crash put back.
// The pictures differ on the front of the car and nowhere else.
TEST_F(CrashWorld, At15TheDentsShowOnTheFrontOfTheCarInThePicture) {
    constexpr int W = 480, H = 270;
    std::string err;
    auto window = testing::OpenTestWindow(*engine, W, H, err);
    if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display for drawing: " << err;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>()->type = LightType::Directional;
    Crash(15);
    ASSERT_GT(impacts, 0);
    // Held still, smoke and sparks off: only the meshes may change between the two pictures.
    car->RB()->SetIsKinematic(true);
    if (Transform* vfx = car->transform().Find("VFX")) vfx->gameObject().SetActive(false);
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    Camera* camera = eye->AddComponent<Camera>();
    const Transform& body = car->transform();
    eye->transform().SetPosition(body.TransformPoint({2.0f, 1.4f, 1.2f}));
    eye->transform().LookAt(body.TransformPoint({0, 0.6f, 1.9f}));

    auto picture = [&](const char* name) { return testing::TakePicture(*engine, *window, std::string("crash_picture_") + name); };
    auto dented = picture("dented");
    // The meshes as they were before the crash, from the car's template.
    GameObject* pristine = Resources::LoadTemplate("cars/hatchback");
    int restored = 0;
    for (const DamageMeshData& m : vdc->DamageableMeshes()) {
        std::string path;
        for (const Transform* t = m.Transform.Get(); t && t != &body; t = t->parent())
            path = t->gameObject().Name() + (path.empty() ? "" : "/" + path);
        Transform* original = pristine->transform().Find(path);
        ASSERT_NE(original, nullptr) << path;
        m.Transform->gameObject().GetComponent<MeshFilter>()->mesh =
            original->gameObject().GetComponent<MeshFilter>()->sharedMesh();
        ++restored;
    }
    ASSERT_GT(restored, 0);
    auto before = picture("before");
    ASSERT_TRUE(dented && before);
    ASSERT_EQ(dented->width, W);

    // Each differing pixel counts for the nearer end of the car on screen.
    const Vector3 front = camera->WorldToScreenPoint(body.TransformPoint({0, 0.6f, 1.8f}));
    const Vector3 rear = camera->WorldToScreenPoint(body.TransformPoint({0, 0.6f, -1.8f}));
    ASSERT_GT(front.z, 0);
    ASSERT_TRUE(front.x > 0 && front.x < W && front.y > 0 && front.y < H) << "the front is out of the picture";
    int atFront = 0, atRear = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color a = dented->GetPixel(x, H - 1 - y), b = before->GetPixel(x, H - 1 - y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.03f) continue;
            const float df = std::hypot(x - front.x, y - front.y), dr = std::hypot(x - rear.x, y - rear.y);
            (df < dr ? atFront : atRear)++;
        }
    std::printf("15 m/s in the picture: %d pixels differ at the front of the car, %d at the rear (%d meshes)\n",
                atFront, atRear, restored);
    EXPECT_GT(atFront, 100) << "the dents do not show";
    EXPECT_LE(atRear, atFront / 50) << "the rear half was not dented, yet its picture changed";
}

TEST_F(CrashWorld, TheSameCrashTwiceDentsTheSameVertices) {
    Crash(15, 0.6f);
    const std::vector<Vector3> first = MeshOf("Hull")->Verts;
    TearDown();
    SetUp();
    impacts = 0;
    Crash(15, 0.6f);
    EXPECT_EQ(MeshOf("Hull")->Verts, first);
}

TEST_F(CrashWorld, At25ABumperHangsLoosePulledAwayItFallsOffAndStays) {
    Crash(25);
    DetachableObject* front = Panel("BumperFront");
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front->IsLoose());
    EXPECT_FALSE(front->IsDetached()) << "it hangs on its hinge";
    ASSERT_NE(front->Hinge(), nullptr);
    std::printf("25 m/s: %d impacts, largest dent %.4f m, engine %.1f\n", impacts, vdc->MaxDent(), Health("Engine"));
    // Dragged 0.6 m from its hinge (a kerb catching it), it tears off at the next frame.
    front->transform().SetPosition(front->transform().position() + Vector3(0, -0.3f, 0.55f));
    engine->Frame(kStep * 0.25f);  // a frame without a physics step: the hinge cannot pull it back
    EXPECT_TRUE(front->IsDetached());
    EXPECT_EQ(front->transform().parent(), nullptr);
    ASSERT_NE(front->RB(), nullptr);
    engine->Simulate(1, kStep);
    EXPECT_TRUE(front->gameObject().activeInHierarchy()) << "a fallen panel stays in the scene";
    EXPECT_GT(front->transform().position().y, -0.2f) << "on the ground, not through it";
    // Without its bumper the car still backs away from the wall.
    const float z = car->transform().position().z;
    control.brakeReverse = 1;
    engine->Simulate(3, kStep);
    EXPECT_LT(car->transform().position().z, z - 2);
}

// The front bumper against the speed of the crash: it comes loose from 25 m/s, and from 35 m/s
// the hit itself tears it from its hinge (it holds 6 kg × 30 m/s / 0.02 s = 9 kN); a torn bumper
// lies in front of the car as a free body.
struct BumperCase {
    float speed;  // m/s into the wall
    bool loose;
    bool off;
};

class BumperBySpeed : public CrashWorld, public ::testing::WithParamInterface<BumperCase> {};

TEST_P(BumperBySpeed, ComesLooseThenOff) {
    const BumperCase& c = GetParam();
    Crash(c.speed);
    DetachableObject* front = Panel("BumperFront");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->IsLoose(), c.loose);
    EXPECT_EQ(front->IsDetached(), c.off);
    if (c.loose && !c.off) {
        EXPECT_NE(front->Hinge(), nullptr) << "it hangs on its hinge";
        EXPECT_EQ(front->transform().parent(), Panel("BumperRear")->transform().parent());
    }
    if (c.off) {
        EXPECT_EQ(front->Hinge(), nullptr);
        EXPECT_EQ(front->transform().parent(), nullptr);
        ASSERT_NE(front->RB(), nullptr);
        EXPECT_FALSE(front->RB()->isKinematic());
        EXPECT_EQ(front->gameObject().layer(), 13);
        EXPECT_TRUE(front->gameObject().activeInHierarchy()) << "a fallen bumper stays in the scene";
        const Vector3 at = front->transform().position();
        EXPECT_GT(at.y, -0.2f) << "on the ground, not through it";
        EXPECT_LT((at - Vector3(0, 0, kWallZ)).Magnitude(), 3) << "it lies where the car hit";
    }
    EXPECT_FALSE(Panel("BumperRear")->IsLoose()) << "the rear bumper is far from a head-on hit";
}

INSTANTIATE_TEST_SUITE_P(Damage, BumperBySpeed,
                         ::testing::Values(BumperCase{15, false, false}, BumperCase{25, true, false},
                                           BumperCase{35, true, true}, BumperCase{45, true, true}),
                         [](const auto& info) { return "at_" + std::to_string(static_cast<int>(info.param.speed)) + "_m_s"; });

struct BikeCase {
    const char* name;
    const char* templateName;
    std::vector<std::string> panels;  // what it loses in a hard hit on the nose
};

class BikeDamage : public CrashWorld, public ::testing::WithParamInterface<BikeCase> {};

TEST_P(BikeDamage, TwoFullStrengthHitsOnTheNoseTakeItsPanelsOff) {
    Ground({40, 1, 80});
    GameObject* t = Resources::LoadTemplate(GetParam().templateName);
    ASSERT_NE(t, nullptr);
    GameObject* bike = Instantiate(*t, {0, 0.02f, 0}, Quaternion::Identity());
    vdc = bike->GetComponent<VehicleDamageController>();
    ASSERT_NE(vdc, nullptr);
    engine->Simulate(0.2f, kStep);
    std::vector<std::string> names;
    for (const Ref<DetachableObject>& d : vdc->DetachableObjects()) names.push_back(d->gameObject().Name());
    EXPECT_EQ(names, GetParam().panels);
    for (int hit = 0; hit < 2; ++hit)
        vdc->SetDamage(DamageData{bike->transform().TransformPoint({0, 0.95f, 0.85f}), {0, 0, -50}, {0, 0, -1}, 1});
    vdc->FinalizeDamage();
    EXPECT_GT(vdc->MaxDent(), 0.02f);
    engine->Simulate(0.1f, kStep);
    for (const Ref<DetachableObject>& d : vdc->DetachableObjects()) EXPECT_TRUE(d->IsLoose()) << d->gameObject().Name();
}

INSTANTIATE_TEST_SUITE_P(Damage, BikeDamage, ::testing::Values(
    BikeCase{"road_bike_fairing_and_mirrors", "bikes/road_bike", {"Nose", "MirrorL", "MirrorR"}},
    BikeCase{"dirt_bike_number_plate", "bikes/dirt_bike", {"NumberPlate"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashWorld, ARebuiltSceneCarComesBackUndamaged) {
    // A scene car whose name matches no template is rebuilt from a copy of itself.
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("samples/crash_wall", &error)) << error;
    GameObject* player = GameObject::Find("Car_0");
    ASSERT_NE(player, nullptr);
    player->GetComponent<CarController>()->VehicleName = "Mystery";
    engine->Simulate(0.3f, kStep);
    GameController* gc = GameController::Instance();
    ASSERT_NE(gc, nullptr);
    for (int round = 0; round < 2; ++round) {
        CarController* c = gc->PlayerCar1.Get();
        ASSERT_NE(c, nullptr);
        auto* d = c->GetComponent<VehicleDamageController>();
        d->SetDamage(DamageData{c->transform().TransformPoint({0, 0.5f, 2}), c->transform().TransformDirection({0, 0, -50}),
                                c->transform().TransformDirection({0, 0, -1}), 1});
        d->FinalizeDamage();
        for (const Ref<DetachableObject>& p : d->DetachableObjects()) p->SetAsLoose();
        engine->Simulate(0.1f, kStep);
        ASSERT_GT(d->MaxDent(), 0.01f);
        gc->TryResetCar();
        engine->Simulate(0.1f, kStep);
        CarController* rebuilt = gc->PlayerCar1.Get();
        ASSERT_NE(rebuilt, nullptr);
        ASSERT_NE(rebuilt, c);
        auto* fresh = rebuilt->GetComponent<VehicleDamageController>();
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->DetachableObjects().size(), 6u) << "round " << round;
        for (const Ref<DetachableObject>& p : fresh->DetachableObjects()) EXPECT_FALSE(p->IsLoose()) << p->gameObject().Name();
        for (const DamageableObjectData& part : fresh->DamageableObjects())
            EXPECT_FLOAT_EQ(part.DamageableObject->HealthPercent(), 1) << part.DamageableObject->gameObject().Name();
        const DamageMeshData* hull = nullptr;
        for (const DamageMeshData& m : fresh->DamageableMeshes())
            if (m.Transform->gameObject().Name() == "Hull") hull = &m;
        ASSERT_NE(hull, nullptr);
        auto pristine = Resources::LoadTemplate("cars/hatchback")->transform().Find("Body/Hull")->gameObject().GetComponent<MeshFilter>()->sharedMesh();
        EXPECT_EQ(hull->Verts, pristine->vertices) << "no dents, round " << round;
    }
}

} // namespace
} // namespace tg
