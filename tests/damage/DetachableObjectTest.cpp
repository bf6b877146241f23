// Detachable panels on a floating 1,000 kg body (no gravity on the body, so only the panel hangs):
// loosening by damage force, the body and hinge a loose panel gets, and falling off.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "damage/DamageableObject.h"
#include "damage/DetachableObject.h"
#include "damage/VehicleDamageController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

constexpr float kStep = 0.02f;

class PanelWorld : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"panel_test", TG_SOURCE_DIR "/content", true, kStep});
        Random::InitState(3);

        root = GameObject::Create("Vehicle");
        root->SetActive(false);
        root->transform().SetPosition({0, 5, 0});
        body = root->AddComponent<Rigidbody>();
        body->SetMass(1000);
        body->SetUseGravity(false);
        root->AddComponent<BoxCollider>()->SetSize({1.8f, 1, 4});
        GameObject* hull = GameObject::Create("Hull", &root->transform());
        MeshFilter* mf = hull->AddComponent<MeshFilter>();
        mf->generator.kind = "subdivided_box";
        mf->generator.size = {1.8f, 1, 4};
        mf->generator.subdivisions = 8;
        vdc = root->AddComponent<VehicleDamageController>();
        vdc->UseNoise = false;
        vdc->DamageDistanceCurve = AnimationCurve::Linear(0, 1, 1, 0);
        vdc->OnDamageAction.Subscribe(this, [this](DamageData) { ++impacts; });

        // A bumper across the front, hinged along its top edge.
        GameObject* bumper = GameObject::Create("Bumper", &root->transform());
        bumper->transform().SetLocalPosition({0, -0.3f, 2.1f});
        BoxCollider* box = bumper->AddComponent<BoxCollider>();
        box->SetSize({1.7f, 0.25f, 0.2f});
        box->SetEnabled(false);
        GameObject* plate = GameObject::Create("Plate", &bumper->transform());
        platePart = plate->AddComponent<DamageableObject>();
        panel = bumper->AddComponent<DetachableObject>();
        panel->Mass = 10;
        panel->BreakForce = 1e9f;
        PartJoint hinge;
        hinge.hingeAnchor = {0, 0.12f, 0};
        hinge.hingeAxis = {1, 0, 0};
        hinge.useLimits = true;
        hinge.minLimit = -5;
        hinge.maxLimit = 80;
        panel->Joints = {hinge};
    }
    void Begin() {
        root->SetActive(true);
        engine->Frame(kStep);
    }
    void Simulate(float seconds) { engine->Simulate(seconds, kStep); }

    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    VehicleDamageController* vdc = nullptr;
    DetachableObject* panel = nullptr;
    DamageableObject* platePart = nullptr;
    int impacts = 0;
};

struct LooseCase {
    const char* name;
    bool useLoseHealth;
    float looseForce;
    std::vector<float> forces;
    std::vector<bool> looseAfterEach;  // after start-up, then after each force
};

class Loosening : public PanelWorld, public ::testing::WithParamInterface<LooseCase> {};

TEST_P(Loosening, ByDamageForce) {
    const LooseCase& c = GetParam();
    panel->UseLoseHealth = c.useLoseHealth;
    panel->LooseForce = c.looseForce;
    Begin();
    std::vector<bool> seen{panel->IsLoose()};
    for (float f : c.forces) {
        panel->SetDamageForce(f);
        seen.push_back(panel->IsLoose());
    }
    EXPECT_EQ(seen, c.looseAfterEach);
}

INSTANTIATE_TEST_SUITE_P(Damage, Loosening, ::testing::Values(
    LooseCase{"accumulated_forces_loosen_at_the_second", true, 1, {0.6f, 0.6f}, {false, false, true}},
    LooseCase{"single_forces_must_each_reach_it", false, 1, {0.6f, 0.6f, 1}, {false, false, false, true}},
    LooseCase{"zero_is_loose_from_the_start", true, 0, {}, {true}},
    LooseCase{"negative_is_never_loosened", true, -1, {100, 1000}, {false, false, false}},
    LooseCase{"not_a_number_is_no_force", true, 1, {NAN, 0.5f}, {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelWorld, ComingLooseMovesItsMassAndKeepsTheBodysMotion) {
    Begin();
    body->SetVelocity({0, 0, 10});
    body->SetAngularVelocity({0, 1, 0});
    Simulate(0.1f);
    panel->SetAsLoose();
    Rigidbody* rb = panel->RB();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass(), 10);
    EXPECT_FLOAT_EQ(body->mass(), 990);
    const Vector3 expected = body->GetPointVelocity(panel->transform().position());
    EXPECT_LT((rb->velocity() - expected).Magnitude(), 1e-4f);
    EXPECT_GT(expected.x, 1.5f) << "the spin adds sideways speed at the nose";
    ASSERT_NE(panel->Hinge(), nullptr);
    EXPECT_EQ(panel->Hinge()->connectedBody.Get(), body);
    EXPECT_TRUE(panel->GetComponent<BoxCollider>()->enabled());
    // It hangs: still on the vehicle a second later, close to where it was.
    Simulate(1);
    EXPECT_FALSE(panel->IsDetached());
    const Vector3 local = root->transform().InverseTransformPoint(panel->transform().position());
    EXPECT_LT((local - Vector3(0, -0.3f, 2.1f)).Magnitude(), 0.3f);
}

TEST_F(PanelWorld, PartsOnAPanelDieWhenItComesLoose) {
    Begin();
    panel->SetAsLoose();
    engine->Frame(kStep);
    EXPECT_TRUE(panel->ChildsIsDestroyed());
    EXPECT_TRUE(platePart->IsDead());
}

TEST_F(PanelWorld, PulledFarFromItsHingeItFallsOffAtTheNextFrame) {
    Begin();
    panel->SetAsLoose();
    engine->Frame(kStep);
    ASSERT_FALSE(panel->IsDetached());
    panel->transform().SetPosition(panel->transform().position() + Vector3(0, -0.6f, 0));
    engine->Frame(kStep * 0.25f);
    EXPECT_TRUE(panel->IsDetached());
    EXPECT_EQ(panel->transform().parent(), nullptr);
    EXPECT_FALSE(panel->enabled());
}

TEST_F(PanelWorld, WithoutAHingeItFallsOffAtTheNextFrame) {
    panel->Joints.clear();
    panel->SetNewLayerAfterDetach = true;
    panel->LayerAfterDetach = Layer(13);
    Begin();
    panel->SetAsLoose();
    EXPECT_FALSE(panel->IsDetached());
    engine->Frame(kStep);
    EXPECT_TRUE(panel->IsDetached());
    EXPECT_EQ(panel->gameObject().layer(), 13);
    // A free body now: it falls while the vehicle floats.
    const float y = panel->transform().position().y;
    Simulate(0.5f);
    EXPECT_LT(panel->transform().position().y, y - 0.5f);
}

TEST_F(PanelWorld, ABrokenHingeDropsIt) {
    panel->BreakForce = 20;  // N: less than the panel's own weight
    Begin();
    panel->SetAsLoose();
    Simulate(0.2f);
    EXPECT_TRUE(panel->IsDetached());
    EXPECT_EQ(panel->Hinge(), nullptr);
}

// The floating body driven into a wall: the hit loosens the bumper, and its hinge holds
// 10 kg × 20 m/s / 0.02 s = 10 kN. What tears it is the bumper's change of speed in the step the
// body took the hit; a panel loosened by a script is never torn however fast the body moves.
struct TearCase {
    const char* name;
    float speed;        // m/s into the wall
    bool byScript;      // loosened by a call, not by the hit
    bool tornOff;
};

class Tearing : public PanelWorld, public ::testing::WithParamInterface<TearCase> {};

TEST_P(Tearing, ByTheHitThatLoosensIt) {
    const TearCase& c = GetParam();
    panel->BreakForce = 10 * 20 / kStep;
    panel->LooseForce = c.byScript ? -1 : 0.01f;
    vdc->MaxDeformRadiusInMaxMag = 10;  // the hit's radius reaches the bumper's check point
    // The body's box covers the bumper, so the wall meets both at one depth.
    root->GetComponent<BoxCollider>()->SetSize({1.8f, 1, 4.4f});
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition({0, 5, 3.5f});
    wall->AddComponent<BoxCollider>()->SetSize({10, 10, 1});
    Begin();
    Simulate(0.2f);  // past the vehicle's quiet time at the start
    body->SetVelocity({0, 0, c.speed});
    if (c.byScript) panel->SetAsLoose();
    Simulate(0.3f);
    ASSERT_GT(impacts, 0);
    EXPECT_TRUE(panel->IsLoose());
    EXPECT_EQ(panel->IsDetached(), c.tornOff);
    EXPECT_EQ(panel->Hinge() == nullptr, c.tornOff);
    EXPECT_EQ(panel->transform().parent() == nullptr, c.tornOff);
    EXPECT_TRUE(platePart->IsDead());
}

INSTANTIATE_TEST_SUITE_P(Damage, Tearing, ::testing::Values(
    TearCase{"a_15_m_s_hit_leaves_it_hanging", 15, false, false},
    TearCase{"a_25_m_s_hit_tears_it_off", 25, false, true},
    TearCase{"loosened_by_a_script_it_hangs_through_a_25_m_s_hit", 25, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelWorld, HitsOnAHangingPanelReachTheVehicleAndOnAFallenOneDoNot) {
    Begin();
    Collision hit;
    hit.contacts.push_back(ContactPoint{panel->transform().position(), {0, 0, -1}, 0, nullptr, nullptr});
    hit.relativeVelocity = {0, 0, -12};
    Simulate(0.2f);  // past the vehicle's quiet time at the start
    panel->OnCollisionEnter(hit);
    EXPECT_EQ(impacts, 0) << "an attached panel's contacts are the body's own";
    panel->SetAsLoose();
    panel->OnCollisionEnter(hit);
    EXPECT_EQ(impacts, 1);
    engine->Frame(kStep);
    panel->transform().SetPosition({0, -20, 0});
    engine->Frame(kStep);
    ASSERT_TRUE(panel->IsDetached());
    Simulate(0.2f);
    panel->OnCollisionEnter(hit);
    EXPECT_EQ(impacts, 1);
}

} // namespace
} // namespace tg
