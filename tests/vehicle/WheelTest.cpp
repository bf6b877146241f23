// The wheel: commands to the physics wheel, smoothed slip, temperature, surfaces, damage.

#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/core/Log.h"
#include "vehicle/GroundDetection.h"

namespace tg::testing {
namespace {

// Checks a single wheel from both sides: the commands it hands to its WheelCollider, and the slip,
// temperature, surface and damage it works out from contact. With no physics world, the tests
// write contact, slip and rpm into the collider themselves. Commands are checked right after the
// call, while slip, temperature and surface need Steps before they are read. SetUp builds a
// one-wheel car, then removes its control, and keeps wheel and wc as shortcuts to that wheel and
// its collider. Later tests add a copied wheel, a wheel with no car and a bike wheel.
class WheelWorld : public DrivetrainWorld {
protected:
    void SetUp() override {
        DrivetrainWorld::SetUp();
        CarSpec spec;
        // The steer share is negative, so this wheel turns against the input at half its angle: 30
        // becomes -15.
        spec.wheels = {{"W", {0, 0.3f, 1}, -0.5f, true, false, 1000}};
        BuildCar(spec);
        car->SetCarControl(nullptr);  // the drivetrain leaves the wheel's commands alone at zero input
        wheel = wheels[0];
        wc = colliders[0];
    }
    Wheel* wheel = nullptr;
    WheelCollider* wc = nullptr;
};

TEST_F(WheelWorld, CommandsReachThePhysicsWheel) {
    // Brake input is a share of MaxBrakeTorque: 0.5 × 1000 = 500.
    wheel->SetBrakeTorque(0.5f);
    EXPECT_FLOAT_EQ(wc->brakeTorque, 500);
    wheel->SetHandBrake(true);  // not a handbrake wheel: this releases the brake
    EXPECT_FLOAT_EQ(wc->brakeTorque, 0);
    wheel->HandBrakeWheel = true;
    wheel->SetHandBrake(true);
    EXPECT_FLOAT_EQ(wc->brakeTorque, 1000);
    wheel->SetSteerAngle(30);
    EXPECT_FLOAT_EQ(wc->steerAngle, -15);
    wheel->SetMotorTorque(200, false);
    EXPECT_FLOAT_EQ(wc->motorTorque, 200);
    wheel->DriveWheel = false;
    // Without the second argument a wheel that is not driven ignores the call and keeps its
    // earlier 200. Passing true applies the torque anyway.
    wheel->SetMotorTorque(50, false);
    EXPECT_FLOAT_EQ(wc->motorTorque, 200);
    wheel->SetMotorTorque(50, true);
    EXPECT_FLOAT_EQ(wc->motorTorque, 50);
    wheel->SteerPercent = 0;
    // A steer share of zero skips the command instead of centring the wheel, so the last angle of
    // -15 stays.
    wheel->SetSteerAngle(10);
    EXPECT_FLOAT_EQ(wc->steerAngle, -15);
}

TEST_F(WheelWorld, SlipIsSmoothedByHalvingOlderSamples) {
    // The forward sample is negative on purpose, since slip is kept as a magnitude. From 0 it goes
    // to (0 + 1) / 2 = 0.5, then to (0.5 + 1) / 2 = 0.75. Sideways reaches only 0.3 by then, so
    // the maximum is the forward value.
    SetGrounded(true, -1.0f, 0.4f);
    Steps(1);
    EXPECT_FLOAT_EQ(wheel->CurrentForwardSlip(), 0.5f);
    EXPECT_FLOAT_EQ(wheel->CurrentSidewaysSlip(), 0.2f);
    Steps(1);
    EXPECT_FLOAT_EQ(wheel->CurrentForwardSlip(), 0.75f);
    EXPECT_FLOAT_EQ(wheel->CurrentMaxSlip(), 0.75f);
}

// Normalized slip runs from 0 to 1. The flags are separate from it: forward slip halfway past the
// peak gives 0.5 with no forward skid, while sideways slip giving the same 0.5 is already a side
// skid.
struct SlipCase {
    const char* name;
    float forward, sideways;  // steady slip samples
    float expectedNormalized;
    bool forwardSkid, sideSkid;
};

class SlipNormalized : public WheelWorld, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(SlipNormalized, CountsIntoTheSkidRegion) {
    const SlipCase& c = GetParam();
    SetGrounded(true, c.forward, c.sideways);
    // Each step halves the remaining gap, so after 40 steps it is far below the tolerance.
    Steps(40);  // the smoothing has settled on the samples
    // Forward slip counts from the extremum: (0.6 - 0.4) / (0.8 - 0.4) = 0.5, and 1.2 is held at
    // 1. Sideways slip counts from the asymptote: 0.65 lies 0.15 past 0.5, half the 0.3 between
    // extremum and asymptote.
    EXPECT_NEAR(wheel->SlipNormalized(), c.expectedNormalized, 1e-4f);
    EXPECT_EQ(wheel->HasForwardSlip(), c.forwardSkid);
    EXPECT_EQ(wheel->HasSideSlip(), c.sideSkid);
}

// Default curves: forward extremum 0.4, asymptote 0.8; sideways extremum 0.2, asymptote 0.5.
INSTANTIATE_TEST_SUITE_P(Wheel, SlipNormalized, ::testing::Values(
    SlipCase{"rolling", 0.05f, 0.05f, 0, false, false},
    SlipCase{"forward_halfway_past_the_peak", 0.6f, 0, 0.5f, false, false},
    SlipCase{"forward_full_skid", 1.2f, 0, 1, true, false},
    SlipCase{"sideways_at_its_peak_is_not_a_skid", 0, 0.4f, 0, false, false},
    SlipCase{"sideways_counts_only_past_the_asymptote", 0, 0.65f, 0.5f, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WheelWorld, TemperatureRisesWhileSkiddingAndCoolsInTheAir) {
    SetGrounded(true, 2.0f);
    Steps(250);  // 5 s
    // Full slip heats by 0.1 per second, so 5 s give 0.5. The tolerance is as large as one step's
    // change.
    EXPECT_NEAR(wheel->WheelTemperature(), 0.5f, 0.002f);
    SetGrounded(false);
    // Losing contact clears the slip in one step, without the halving used on the ground. This
    // step also belongs to the 2 s of cooling, at 0.1 per second from 0.5 to 0.3.
    Steps(1);
    EXPECT_FLOAT_EQ(wheel->CurrentForwardSlip(), 0);
    EXPECT_FLOAT_EQ(wheel->SlipNormalized(), 0);
    Steps(99);  // 2 s in the air
    EXPECT_NEAR(wheel->WheelTemperature(), 0.3f, 0.002f);
}

TEST_F(WheelWorld, SurfaceChangesApplyTheStiffnessOnce) {
    GroundConfig sand;
    sand.WheelStiffness = 0.5f;
    GroundConfig ice;
    ice.WheelStiffness = 0.15f;
    GameObject* sandPatch = GameObject::Create("SandPatch");
    BoxCollider* sandBox = sandPatch->AddComponent<BoxCollider>();
    sandPatch->AddComponent<ObjectGroundEntity>()->GroundConfig = Ref<GroundConfig>(&sand);
    GameObject* icePatch = GameObject::Create("IcePatch");
    BoxCollider* iceBox = icePatch->AddComponent<BoxCollider>();
    icePatch->AddComponent<ObjectGroundEntity>()->GroundConfig = Ref<GroundConfig>(&ice);

    // The wheel finds its surface through the hit collider, whose object carries the ground
    // entity. Starting from an empty WheelHit keeps slip from an earlier contact out.
    auto standOn = [&](Collider* c) {
        wc->m_Grounded = true;
        wc->m_Hit = WheelHit{};
        wc->m_Hit.collider = c;
    };
    standOn(sandBox);
    Steps(1);
    EXPECT_EQ(wheel->CurrentGroundConfig(), &sand);
    EXPECT_FLOAT_EQ(wc->groundStiffness, 0.5f);
    // Staying on the same surface re-applies nothing: a stiffness changed by hand stays.
    wc->groundStiffness = 0.9f;
    Steps(5);
    EXPECT_FLOAT_EQ(wc->groundStiffness, 0.9f);
    standOn(iceBox);
    Steps(1);
    // The new surface replaces the old stiffness and is not multiplied into it: 0.15, not 0.9 ×
    // 0.15.
    EXPECT_FLOAT_EQ(wc->groundStiffness, 0.15f);
    // The designer's curves are never written: the surface's grip is kept beside them.
    for (const WheelFrictionCurve* curve : {&wc->forwardFriction, &wc->sidewaysFriction})
        EXPECT_FLOAT_EQ(curve->stiffness, 1.0f);
    EXPECT_FLOAT_EQ(wc->forwardFriction.extremumSlip, WheelFrictionCurve{}.extremumSlip);
    // Lifted: back to the scene default.
    wc->m_Grounded = false;
    Steps(1);
    EXPECT_EQ(wheel->CurrentGroundConfig(), Wheel::DefaultGroundConfig());
    // The patches refer to configs that are locals of this test, so they are destroyed while those
    // still exist.
    DestroyImmediate(sandPatch);
    DestroyImmediate(icePatch);
}

TEST_F(WheelWorld, ResetClearsSlipAndReturnsToTheDefaultSurface) {
    GroundConfig mud;
    wheel->SetCurrentGroundConfig(&mud);
    SetGrounded(true, 1.0f, 1.0f);
    // Three steps at slip 1 bring the smoothed values to 0.875, so the zeros below come from the
    // reset. No step follows it, which means the wheel is cleared within the call.
    Steps(3);
    car->ResetVehicle();
    EXPECT_FLOAT_EQ(wheel->CurrentForwardSlip(), 0);
    EXPECT_FLOAT_EQ(wheel->CurrentSidewaysSlip(), 0);
    EXPECT_FLOAT_EQ(wheel->SlipNormalized(), 0);
    EXPECT_EQ(wheel->CurrentGroundConfig(), Wheel::DefaultGroundConfig());
    wheel->SetCurrentGroundConfig(nullptr);
}

TEST_F(WheelWorld, DamageTwistsTheModelAndDeathDropsItLoose) {
    Transform* view = wheel->WheelView.Get();
    GameObject* spoke = GameObject::Create("Spoke", view);
    GameObject* tyre = GameObject::Create("Tyre", view);
    // The collider starts disabled so the test can see that the wheel's death switches it on.
    tyre->AddComponent<MeshCollider>()->SetEnabled(false);
    // ViewChilds are taken on creation: a copy of the wheel made now sees the new children.
    auto* fresh = static_cast<Wheel*>(Instantiate(wheel->gameObject(), &car->transform())->GetComponent<Wheel>());
    // The copy is placed under the car because a wheel with no car above it removes itself.
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->ViewChilds().size(), 2u);
    // The limit applies to each hit, not to the total: 50 passes whole, and the later 80 counts as
    // 60.
    fresh->MaxDamage = 60;
    fresh->SetDamage(50);
    Transform* freshSpoke = fresh->ViewChilds()[0].Get();
    EXPECT_NEAR(Quaternion::Angle(freshSpoke->localRotation(), Quaternion::Identity()), 2.5f, 1e-3f);  // 5 × 50 / 100
    EXPECT_TRUE(fresh->enabled());
    fresh->SetDamage(80);  // limited to 60: health 50 -> -10, dead
    EXPECT_TRUE(fresh->IsDead());
    EXPECT_FALSE(fresh->enabled());
    EXPECT_FALSE(fresh->WheelCollider()->enabled());
    EXPECT_FALSE(fresh->IsGrounded());
    // On death the model leaves the car's hierarchy and gets its own body with the wheel's mass,
    // while the Wheel component stays behind, disabled.
    Transform* looseView = fresh->WheelView.Get();
    EXPECT_EQ(looseView->parent(), nullptr);
    EXPECT_NE(looseView->gameObject().GetComponent<Rigidbody>(), nullptr);
    EXPECT_FLOAT_EQ(looseView->gameObject().GetComponent<Rigidbody>()->mass(), fresh->WheelCollider()->mass);
    EXPECT_TRUE(looseView->gameObject().GetComponentInChildren<MeshCollider>(true)->enabled());
    // Damage after death still twists the (loose) model further.
    fresh->SetDamage(20);
    // The twists add up, each 5 × damage / 100 using the limited damage: 2.5 for 50, 3 for 60 and
    // 1 for 20.
    EXPECT_NEAR(Quaternion::Angle(freshSpoke->localRotation(), Quaternion::Identity()), 2.5f + 3 + 1, 1e-3f);
    (void)spoke;
}

TEST(WheelWithoutVehicle, LogsAndRemovesItself) {
    Engine::Options o;
    o.contentRoot = TG_SOURCE_DIR "/content";
    Engine engine(o);
    SceneManager::CreateEmptyScene("lonely");
    LogRecorder log;
    GameObject* go = GameObject::Create("LonelyWheel");
    go->AddComponent<WheelCollider>();
    Wheel* w = go->AddComponent<Wheel>();
    // The Ref is taken before the frame because it turns false once the wheel is destroyed, which
    // the raw pointer cannot show.
    Ref<Wheel> ref(w);
    engine.Frame(kStep);
    EXPECT_TRUE(log.Contains("[Wheel] Parents without CarController"));
    EXPECT_FALSE(ref);
}

TEST_F(WheelWorld, BikeWheelSpinsItsModelInPlace) {
    GameObject* go = GameObject::Create("BikeWheelObject", &car->transform());
    // Kept inactive until WheelView is set, so the wheel has its model when its creation calls
    // run.
    go->SetActive(false);
    go->AddComponent<WheelCollider>()->m_Rpm = 60;
    auto* bw = go->AddComponent<BikeWheel>();
    GameObject* view = GameObject::Create("View", &go->transform());
    bw->WheelView = Ref<Transform>(&view->transform());
    go->SetActive(true);
    // Visibility needs the clock past 0.5 s and a renderer seen by a camera.
    car->BaseViews[0]->Internal_SetVisible(true);
    Steps(30);
    // The model may already have turned during the 30 steps, so only the change over the next
    // frame is compared: 60 × 6.28 × 0.1 s = 37.68.
    const float before = bw->CurrentRotateAngle;
    engine->Frame(0.1f);
    EXPECT_NEAR(bw->CurrentRotateAngle - before, 37.68f, 0.05f);  // 60 rpm × 6.28 per second
    bw->MoveObject({0, 0.1f, 0});
    EXPECT_EQ(view->transform().localPosition(), Vector3(0, 0.1f, 0));
}

} // namespace
} // namespace tg::testing
