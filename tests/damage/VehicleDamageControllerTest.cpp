// The damage controller on a hand-made vehicle: a root body with one "mesh" of a few points whose
// distances from the impact are known, so every dent, radius and proposal can be worked by hand.
//
// The standard impact: at P = (0, 0, 2), force (0, 0, −50) straight at the centre (the points'
// mean is the origin), normal (0, 0, −1). Then k = 1 × (1 + 1) × 0.3 = 0.6, a = 50, R = 3 m,
// s = 0.006, and with noise off and the straight fall-off 1 − x, a point at distance d moves by
// 50 × 0.006 × 0.3 × (1 − d²/9) = 0.09 × (1 − d²/9) m towards −z.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "damage/DamageableObject.h"
#include "damage/DetachableObject.h"
#include "damage/VehicleDamageController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

const Vector3 kP{0, 0, 2};
// Points of the test mesh: A is 1 m from P, B exactly 3 m (the radius), C and D √5 m; E and F
// stretch the mesh's bounds over P (a mesh is only looked at when its bounds meet a box of size R
// around the impact).
const std::vector<Vector3> kPoints{{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 2.5f}, {0, 0, -2.5f}};

class DamageControllerWorld : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"damage_controller_test", TG_SOURCE_DIR "/content", false});
        root = GameObject::Create("Vehicle");
        root->SetActive(false);
        body = root->AddComponent<Rigidbody>();
        body->SetMass(1000);
        hull = GameObject::Create("Hull", &root->transform());
        AddPointMesh(hull, kPoints);
        vdc = root->AddComponent<VehicleDamageController>();
        vdc->UseNoise = false;
        vdc->DamageDistanceCurve = AnimationCurve::Linear(0, 1, 1, 0);
        vdc->OnDamageAction.Subscribe(this, [this](DamageData d) { impacts.push_back(d); });
    }

    static MeshFilter* AddPointMesh(GameObject* go, const std::vector<Vector3>& points) {
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = points;
        mesh->RecalculateBounds();
        MeshFilter* mf = go->AddComponent<MeshFilter>();
        mf->mesh = mesh;
        return mf;
    }
    // Activates the vehicle and runs its Start (one frame), past MinTimeBetweenCollisions.
    void Begin() {
        root->SetActive(true);
        engine->Frame(0.25f);
    }
    DamageableObject* PartAt(Vector3 local, float health = 100) {
        GameObject* go = GameObject::Create("Part", &root->transform());
        go->transform().SetLocalPosition(local);
        DamageableObject* part = go->AddComponent<DamageableObject>();
        part->Health = health;
        return part;
    }
    const std::vector<Vector3>& Verts() const { return vdc->DamageableMeshes()[0].Verts; }
    const std::vector<Vector3>& Uploaded() { return hull->GetComponent<MeshFilter>()->mesh->vertices; }
    static DamageData Impact(float strength, Vector3 normal = {0, 0, -1}) {
        return DamageData{kP, {0, 0, -strength}, normal, 1};
    }

    GameObject* root = nullptr;
    GameObject* hull = nullptr;
    Rigidbody* body = nullptr;
    VehicleDamageController* vdc = nullptr;
    std::vector<DamageData> impacts;
};

TEST_F(DamageControllerWorld, DentFallsOffWithDistanceAndStopsAtTheRadius) {
    Begin();
    EXPECT_NEAR(vdc->CenterPoint().z, 0, 1e-6f);
    vdc->SetDamage(Impact(50));
    // Working arrays move at once; the mesh only at the upload.
    EXPECT_NEAR(Verts()[0].z, 1 - 0.09f * (1 - 1.0f / 9), 1e-5f);
    EXPECT_EQ(Uploaded()[0], kPoints[0]);
    vdc->FinalizeDamage();
    const std::vector<Vector3>& v = Uploaded();
    EXPECT_NEAR(v[0].z, 1 - 0.09f * (1 - 1.0f / 9), 1e-5f);
    EXPECT_EQ(v[1], kPoints[1]) << "a point exactly at the radius stays";
    EXPECT_NEAR(v[2].z, -0.09f * (1 - 5.0f / 9), 1e-5f);
    EXPECT_FLOAT_EQ(v[2].x, 1);
    ASSERT_EQ(impacts.size(), 1u);
}

struct RadiusCase {
    const char* name;
    float force;        // length of the impact, along −z
    float expectedMove; // of point A (1 m from the impact), m
};

class DentRadius : public DamageControllerWorld, public ::testing::WithParamInterface<RadiusCase> {};

TEST_P(DentRadius, GrowsWithTheForceUpToTheCap) {
    Begin();
    vdc->SetDamage(Impact(GetParam().force));
    EXPECT_NEAR(kPoints[0].z - Verts()[0].z, GetParam().expectedMove, 1e-5f);
}

// Force f (capped at 50): R = 3 f / 50, move = f × 0.0018 × (1 − 1/R²).
INSTANTIATE_TEST_SUITE_P(Damage, DentRadius, ::testing::Values(
    RadiusCase{"full_strength_radius_3m", 50, 0.09f * (1 - 1.0f / 9)},
    RadiusCase{"stronger_is_capped_to_the_same_dent", 120, 0.09f * (1 - 1.0f / 9)},
    RadiusCase{"half_strength_radius_1_5m", 25, 0.045f * (1 - 1.0f / 2.25f)},
    RadiusCase{"weak_radius_below_1m_misses_the_point", 15, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoImpactCase {
    const char* name;
    Vector3 force;
    Vector3 normal;
};

class NoImpact : public DamageControllerWorld, public ::testing::WithParamInterface<NoImpactCase> {};

TEST_P(NoImpact, DentsNothingDamagesNothingRaisesNothing) {
    DamageableObject* part = PartAt(kP);
    Begin();
    vdc->SetDamage(DamageData{kP, GetParam().force, GetParam().normal, 1});
    vdc->FinalizeDamage();
    EXPECT_EQ(Uploaded(), kPoints);
    EXPECT_FLOAT_EQ(part->Health, 100);
    EXPECT_TRUE(impacts.empty());
}

INSTANTIATE_TEST_SUITE_P(Damage, NoImpact, ::testing::Values(
    NoImpactCase{"force_leaving_the_surface", {0, 0, 50}, {0, 0, -1}},
    NoImpactCase{"force_along_the_surface", {50, 0, 0}, {0, 0, -1}},
    // Normal and force agree, but the force points straight away from the centre: k = 0.
    NoImpactCase{"force_pointing_away_from_the_centre", {0, 0, 50}, {0, 0, 1}},
    // A glancing hit 87° off the normal: k = cos 87° × (1 + cos 87°) × 0.3 ≈ 0.017.
    NoImpactCase{"strength_at_most_0_02", {50 * std::sin(87 * Mathf::Deg2Rad), 0, -50 * std::cos(87 * Mathf::Deg2Rad)}, {0, 0, -1}},
    NoImpactCase{"not_a_number", {NAN, 0, -50}, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageControllerWorld, EachPartTakesTheLargestProposalOfAnEventOnce) {
    DamageableObject* part = PartAt(kP);
    std::vector<float> changes;
    part->OnChangeHealthAction.Subscribe(this, [&](float d) { changes.push_back(d); });
    Begin();
    // At the part's own spot the proposal is a × k = 0.6 a.
    vdc->SetDamage(Impact(8 / 0.6f));
    vdc->SetDamage(Impact(12 / 0.6f));
    vdc->SetDamage(Impact(10 / 0.6f));
    EXPECT_TRUE(changes.empty()) << "damage waits for the end of the event";
    vdc->FinalizeDamage();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], -12, 1e-4f);
    vdc->FinalizeDamage();
    EXPECT_EQ(changes.size(), 1u) << "nothing pending after delivery";
}

TEST_F(DamageControllerWorld, MovablePartsArePushedAlongTheForce) {
    GameObject* w = GameObject::Create("Wheel", &root->transform());
    w->transform().SetLocalPosition({0, 0, 1});
    MoveableDO* wheel = w->AddComponent<MoveableDO>();
    Begin();
    vdc->SetDamage(Impact(50));
    // 1 m from the impact: 50 × 0.006 × (1 − 1/9) × 0.3 = 0.08 m back.
    EXPECT_NEAR(wheel->transform().localPosition().z, 1 - 0.08f, 1e-5f);
}

TEST_F(DamageControllerWorld, DetachablePartFeelsEveryCheckPointInRange) {
    GameObject* bumper = GameObject::Create("Bumper", &root->transform());
    bumper->transform().SetLocalPosition(kP);
    DetachableObject* part = bumper->AddComponent<DetachableObject>();
    part->LooseForce = 1000;
    // Two points 1 m either side of the impact, one 4 m away (outside R = 3).
    part->DamageCheckPoints = {{-1, 0, 0}, {1, 0, 0}, {4, 0, 0}};
    Begin();
    vdc->SetDamage(Impact(50));
    // Each in-range point: a × k × (1 − 1/9) = 50 × 0.6 × 8/9.
    EXPECT_NEAR(part->LooseHealth(), 1000 - 2 * 30 * 8.0f / 9, 1e-3f);
    EXPECT_FALSE(part->IsLoose());
}

TEST_F(DamageControllerWorld, IgnoredTransformKeepsItsOwnMeshButNotItsDescendants) {
    GameObject* child = GameObject::Create("Mirror", &hull->transform());
    AddPointMesh(child, kPoints);
    GameObject* other = GameObject::Create("Spoiler", &root->transform());
    MeshFilter* skipped = AddPointMesh(other, kPoints);
    vdc->IgnoreFindInChildsMeshesAndColliders = {Ref<Transform>(&hull->transform())};
    vdc->IgnoreDeformMeshes = {Ref<MeshFilter>(skipped)};
    Begin();
    ASSERT_EQ(vdc->DamageableMeshes().size(), 1u);
    EXPECT_EQ(vdc->DamageableMeshes()[0].Transform.Get(), &hull->transform());
}

TEST_F(DamageControllerWorld, MeshColliderDeformsWithTheVisibleMesh) {
    MeshCollider* collider = hull->AddComponent<MeshCollider>();
    Begin();
    ASSERT_EQ(vdc->DamageableMeshes().size(), 1u);
    EXPECT_EQ(collider->sharedMesh(), hull->GetComponent<MeshFilter>()->mesh);
    const uint64_t before = collider->sharedMesh()->version();
    vdc->SetDamage(Impact(50));
    vdc->FinalizeDamage();
    EXPECT_GT(collider->sharedMesh()->version(), before);
    EXPECT_LT(collider->sharedMesh()->vertices[0].z, 1);
}

// ---- collision events ---------------------------------------------------------------------

class CollisionEvents : public DamageControllerWorld {
protected:
    // A hit at P by a body of `otherMass` closing at `speed` along −z.
    Collision Hit(float speed, float otherMass, int contacts = 1) {
        Collision c;
        if (otherMass > 0) {
            GameObject* o = GameObject::Create("Other");
            Rigidbody* rb = o->AddComponent<Rigidbody>();
            rb->SetMass(otherMass);
            c.rigidbody = rb;
            c.gameObject = o;
        }
        for (int i = 0; i < contacts; ++i) c.contacts.push_back(ContactPoint{kP, {0, 0, -1}, 0, nullptr, nullptr});
        c.relativeVelocity = {0, 0, -speed};
        return c;
    }
    // The damage a part at P takes from one event: a × k = speed × f × 0.6.
    float PartDamage(const Collision& c, bool stay = false) {
        DamageableObject* part = PartAt(kP, 1000);
        Begin();
        vdc->OnCollision(c, stay);
        return 1000 - part->Health;
    }
};

struct MassCase {
    const char* name;
    float otherMass;  // kg against the vehicle's 1,000; 0 = a static wall
    float expectedFactor;
};

class MassFactor : public CollisionEvents, public ::testing::WithParamInterface<MassCase> {};

TEST_P(MassFactor, LightBodiesHitWithTheRootOfTheirShare) {
    EXPECT_NEAR(PartDamage(Hit(20, GetParam().otherMass)), 20 * 0.6f * GetParam().expectedFactor, 1e-3f);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_FLOAT_EQ(impacts[0].MassFactor, GetParam().expectedFactor);
}

INSTANTIATE_TEST_SUITE_P(Damage, MassFactor, ::testing::Values(
    MassCase{"static_wall", 0, 1},
    MassCase{"one_fifth_full_strength", 200, 1},
    MassCase{"one_tenth_still_scaled", 100, std::sqrt(0.1f)},
    MassCase{"one_hundredth_scaled_by_0_1", 10, 0.1f},
    MassCase{"heavier_than_the_vehicle", 5000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionEvents, EventsCloserThanTheMinimumTimeAreDropped) {
    DamageableObject* part = PartAt(kP, 1000);
    Begin();
    vdc->OnCollision(Hit(10, 0), false);
    const float after = part->Health;
    EXPECT_LT(after, 1000);
    EXPECT_FLOAT_EQ(vdc->LastHitTime(), Time::time());
    engine->Frame(0.05f);
    vdc->OnCollision(Hit(10, 0), false);
    EXPECT_FLOAT_EQ(part->Health, after) << "0.05 s after the last event";
    engine->Frame(0.06f);
    vdc->OnCollision(Hit(10, 0), false);
    EXPECT_LT(part->Health, after);
}

TEST_F(CollisionEvents, WeakEventIsIgnoredWithoutResettingTheClock) {
    Begin();
    const float last = vdc->LastHitTime();
    vdc->OnCollision(Hit(0.9f, 0), false);
    EXPECT_TRUE(impacts.empty());
    EXPECT_FLOAT_EQ(vdc->LastHitTime(), last);
}

TEST_F(CollisionEvents, OnlyTheFirstContactsAreProcessed) {
    Begin();
    vdc->OnCollision(Hit(10, 0, 5), false);
    EXPECT_EQ(impacts.size(), 2u);
}

TEST_F(CollisionEvents, RestingPushIsTurnedToPointIntoTheBody) {
    Begin();
    Collision c = Hit(0.2f, 0);
    // The wall pushes the vehicle's front with 20,000 N·s reported outward (+z): scaled, 20 > v.
    c.impulse = {0, 0, 20000};
    vdc->OnCollision(c, true);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_FLOAT_EQ(impacts[0].DamageForce.z, -20);
    EXPECT_FLOAT_EQ(impacts[0].SurfaceNormal.z, -1);
}

TEST_F(CollisionEvents, LogAndGizmoRecordEachImpact) {
    vdc->EnableLogAndGizmo = true;
    LogRecorder log;
    Begin();
    vdc->OnCollision(Hit(10, 0, 2), false);
    EXPECT_TRUE(log.Contains("relativeVelocity 10"));
    EXPECT_EQ(vdc->CurrentGizmoIndex(), 2);
    EXPECT_EQ(vdc->GizmosData()[2].ContactPoint, kP);
}

TEST_F(DamageControllerWorld, MissingFallOffCurveIsReportedAndAStraightOneUsed) {
    vdc->DamageDistanceCurve = AnimationCurve();
    LogRecorder log;
    Begin();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    vdc->SetDamage(Impact(50));
    EXPECT_NEAR(Verts()[0].z, 1 - 0.09f * (1 - 1.0f / 9), 1e-5f);
}

TEST_F(DamageControllerWorld, CopySettingsTakesTheTuningValues) {
    GameObject* other = GameObject::Create("Other");
    VehicleDamageController* source = other->AddComponent<VehicleDamageController>();
    source->DamageFactor = 2;
    source->MaxContactPoints = 4;
    source->NoiseSize = 3;
    source->DamageDistanceCurve = AnimationCurve::Constant(0, 1, 0.5f);
    vdc->CopySettings(*source);
    EXPECT_FLOAT_EQ(vdc->DamageFactor, 2);
    EXPECT_EQ(vdc->MaxContactPoints, 4);
    EXPECT_EQ(vdc->NoiseSize, 3);
    EXPECT_FLOAT_EQ(vdc->DamageDistanceCurve.Evaluate(0.3f), 0.5f);
}

} // namespace
} // namespace tg
