// The shipping desktop rig bound to a car that the test moves by hand: preset cycling and its saved
// key, the glide between presets, the dragged view and how long it holds, the automatic pitch
// threshold and a frame without time.
#include <gtest/gtest.h>

#include "control/CameraController.h"
#include "control/UserInput.h"
#include "engine/core/Asset.h"
#include "engine/core/Prefs.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/PlayerController.h"
#include "engine/core/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "vehicle/CarController.h"
#include "vehicle/TrailerController.h"
#include "RigFixture.h"

using namespace tg;
using namespace tg::testing;
using Kind = InputEvent::Kind;

namespace {

// Spawn builds the car and the rig, and Drive then plays the car's part frame by frame. Tests that
// need a saved preset write it before Spawn, because the rig picks its preset while it is being
// bound.
class CameraRigTest : public RigWorld {
protected:
    void SetUp() override {
        RigWorld::SetUp();
        // The preset index is saved in Prefs, so a value left by one test would choose the
        // starting camera of the next. Clearing on both sides also keeps this fixture's values
        // from tests that run later.
        Prefs::DeleteAll();
    }
    void TearDown() override {
        Prefs::DeleteAll();
        RigWorld::TearDown();
    }

    void Spawn() {
        GameObject* carGo = GameObject::Create("Car_0");
        Rigidbody* rb = carGo->AddComponent<Rigidbody>();
        // A kinematic body is not moved by forces or gravity, so the car stands exactly where the
        // test puts it.
        rb->SetIsKinematic(true);
        car = carGo->AddComponent<CarController>();
        GameObject* tpl = Resources::LoadTemplate("rigs/player_desktop");
        ASSERT_NE(tpl, nullptr);
        rig = Instantiate(*tpl)->GetComponent<PlayerController>();
        ASSERT_NE(rig, nullptr);
        // Binding comes before the child lookups and the first frames, so the rig has its car when
        // it first updates.
        ASSERT_TRUE(rig->Initialize(car));
        cam = rig->GetComponentInChildren<CameraController>();
        input = rig->GetComponent<UserInput>();
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(input, nullptr);
        Frames(2);
    }

    // Moves the car at `speed` m/s along its nose for `seconds`.
    void Drive(float speed, float seconds, float dt = 0.02f) {
        // Adding 0.5 rounds to the nearest step count: 0.3 / 0.02 may come out just under 15 in
        // float, and plain truncation would then drop a step.
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) {
            Transform& t = car->transform();
            // Velocity and position are both set by hand and must agree, since the tests check
            // effects of the car's speed as well as of the distance it covers.
            car->RB()->SetVelocity(t.forward() * speed);
            t.SetPosition(t.position() + t.forward() * speed * dt);
            Frame({}, dt);
        }
    }

    // Signed yaw of the heading pivot, deg.
    float HeadingYaw() const {
        const float y = cam->HorizontalRotation->eulerAngles().y;
        // Euler angles come back as 0 to 360, so 350 becomes -10 and small turns to either side of
        // straight ahead can be compared.
        return y > 180 ? y - 360 : y;
    }

    // Filled by Spawn and null until then. These are plain pointers to scene objects, and the
    // fixture does not delete them.
    CarController* car = nullptr;
    PlayerController* rig = nullptr;
    CameraController* cam = nullptr;
    UserInput* input = nullptr;
};

TEST_F(CameraRigTest, BindsTheCarAndFramesItFromTheSavedPreset) {
    Prefs::SetInt("CameraIndex0", 2);
    Spawn();
    EXPECT_EQ(input->Car(), car);
    EXPECT_EQ(car->CarControl(), static_cast<ICarControl*>(input));
    EXPECT_EQ(cam->UserControl.Get(), input);
    EXPECT_EQ(cam->ActivePresetIndex, 2);
    // The view already stands at the exact preset pose after Spawn's two frames: the first
    // placement is not a visible glide from elsewhere.
    EXPECT_EQ(cam->CameraViewTransform->localPosition(), cam->ActivePreset()->GetLocalPosition(cam->TargetSize()));
}

TEST_F(CameraRigTest, SavedIndexBeyondThePresetListFallsBackToTheFirst) {
    // Index 9 stands for a saved value that no longer fits the preset list; it must select preset
    // 0 rather than read past the end.
    Prefs::SetInt("CameraIndex0", 9);
    Spawn();
    EXPECT_EQ(cam->ActivePresetIndex, 0);
}

TEST_F(CameraRigTest, ChangeViewCyclesWrapsSavesAndGlides) {
    Spawn();
    const int count = static_cast<int>(cam->CameraPresets.size());
    ASSERT_GE(count, 3);
    // Starts at 1 because the cleared Prefs put the rig on preset 0. The saved key is read back at
    // each step, so saving must happen on the change itself.
    for (int i = 1; i < count; ++i) {
        cam->SetNextCamera();
        EXPECT_EQ(cam->ActivePresetIndex, i);
        EXPECT_EQ(Prefs::GetInt("CameraIndex0", -1), i);
    }
    // Without this wait the view would still be gliding from the earlier changes, and the gap
    // measured below would not start from the last preset's pose.
    Frames(200);  // settle on the last preset
    cam->SetNextCamera();
    EXPECT_EQ(cam->ActivePresetIndex, 0) << "the step after the last preset is the first";
    EXPECT_EQ(Prefs::GetInt("CameraIndex0", -1), 0);
    EXPECT_TRUE(cam->SoftMoveRunning());

    const Vector3 goal = cam->CameraPresets[0].GetLocalPosition(cam->TargetSize());
    const float before = (cam->CameraViewTransform->localPosition() - goal).Magnitude();
    Frame();
    const float after = (cam->CameraViewTransform->localPosition() - goal).Magnitude();
    // One frame of 0.02 s at ChangeCameraSpeed 5 closes a tenth of the gap.
    EXPECT_NEAR(after, before * (1 - 0.02f * cam->ChangeCameraSpeed), before * 0.02f + 1e-4f);
    Frames(300);
    EXPECT_FALSE(cam->SoftMoveRunning());
    // Closing a fixed share of the gap each frame only nears the goal, so the glide has to end by
    // landing exactly on it and clearing its running flag.
    EXPECT_EQ(cam->CameraViewTransform->localPosition(), goal);
}

TEST_F(CameraRigTest, ChangeViewKeyGoesThroughTheInput) {
    Spawn();
    const ButtonBinding* view = nullptr;
    // The key is taken from the loaded layout instead of being written here, so the test still
    // holds when ChangeView is bound to another key.
    for (const ButtonBinding& b : Input::settings().buttons)
        if (b.name == "ChangeView" && !b.keys.empty()) view = &b;
    ASSERT_NE(view, nullptr) << "the input layout binds ChangeView to a key";
    Frame({Key(view->keys[0], true)});
    // Press and release fall in separate frames and together must count as one change: index 1,
    // not 2.
    Frame({Key(view->keys[0], false)});
    EXPECT_EQ(cam->ActivePresetIndex, 1);
}

TEST_F(CameraRigTest, DraggedViewHoldsUntilTheCarHasCoveredFiveMetres) {
    Spawn();
    ASSERT_TRUE(cam->ActivePreset()->EnableRotation);
    const float startYaw = cam->TargetManualRotationAngle;
    // Puts the pointer at a known place before the press, so the drag measures only the later move
    // of 10 and 4 pixels.
    Frame({Mouse(Kind::MouseMove, {500, 500})});
    Frame({Mouse(Kind::MouseDown, {500, 500})});
    Frame({Mouse(Kind::MouseMove, {510, 504})});
    // At this preset's settings one pixel is one degree: 10 pixels sideways add 10 to the yaw, and
    // 4 pixels of vertical movement give a pitch of -4.
    EXPECT_NEAR(cam->TargetManualRotationAngle, startYaw + 10, 1e-3f);
    EXPECT_FLOAT_EQ(cam->TargetVerticalRotation, -4);
    // Dragging refills the distance that the car must cover before the automatic view returns.
    EXPECT_FLOAT_EQ(cam->CurrentDistanceAfterMouseMove, cam->DistanceAfterMouseMove);
    Frame({Mouse(Kind::MouseUp, {510, 504})});

    Frames(100);  // a standing car keeps the dragged view
    EXPECT_FLOAT_EQ(cam->CurrentDistanceAfterMouseMove, 5);
    EXPECT_NEAR(HeadingYaw(), startYaw + 10, 0.5f) << "the pivot turned to the dragged angle";

    Drive(10, 0.3f);  // 3 m
    // 5 m less the 3 m driven leaves 2. The tolerance is a little over one step of 10 × 0.02 = 0.2
    // m, so being one frame out still passes.
    EXPECT_NEAR(cam->CurrentDistanceAfterMouseMove, 2, 0.25f);
    // 3 m and 4 m make 7 m, more than the 5 m hold.
    Drive(10, 0.4f);  // past 5 m: the automatic view is back
    EXPECT_LE(cam->CurrentDistanceAfterMouseMove, 0);
    EXPECT_LT(HeadingYaw(), startYaw + 10 - 1) << "the automatic heading turns back at SetRotationSpeed";
    // A later drag starts from the present heading (taken before this frame's turn).
    EXPECT_NEAR(cam->TargetManualRotationAngle, HeadingYaw(), 1.0f);
    Drive(10, 1.5f);
    EXPECT_NEAR(HeadingYaw(), startYaw, 0.5f) << "back behind the car";
}

TEST_F(CameraRigTest, StandingCarKeepsThePitchTarget) {
    Spawn();
    // Set directly rather than by a drag, so no hold distance is involved and only the movement
    // threshold can keep the value.
    cam->TargetVerticalRotation = 12;
    Frames(20);
    EXPECT_FLOAT_EQ(cam->TargetVerticalRotation, 12) << "the target point has not moved far enough";
    Drive(10, 0.5f);
    EXPECT_NEAR(cam->TargetVerticalRotation, 0, 0.5f) << "level driving sets a level pitch";
}

TEST_F(CameraRigTest, FrameWithoutTimeDoesNotMoveTheRig) {
    Spawn();
    Drive(10, 0.2f);
    const Vector3 before = cam->transform().position();
    // Moves the car so that there is something to follow. Any speed worked out as distance over
    // frame time would divide 3 m by zero here, hence the finite check below as well.
    car->transform().SetPosition(car->transform().position() + Vector3(0, 0, 3));
    Frame({}, 0.0f);
    EXPECT_EQ(cam->transform().position(), before);
    EXPECT_TRUE(cam->transform().position().IsFinite());
}

TEST_F(CameraRigTest, WindRisesWithSpeedAndShakeGrowsThenSettles) {
    Spawn();
    AudioSource* wind = cam->SpeedWindSource.Get();
    ASSERT_NE(wind, nullptr);
    // 10 m/s is under the 20 m/s at which the wind begins.
    Drive(10, 0.5f);
    EXPECT_FLOAT_EQ(wind->volume, 0) << "below the start speed the wind is silent";
    EXPECT_EQ(cam->CameraShakeTransform->localPosition(), Vector3::Zero());

    Drive(60, 2.0f);
    EXPECT_TRUE(wind->isPlaying());
    // (60 - 20) / (100 - 20) = 0.5, and the pitch uses the same fraction: 0.6 + 0.9 × 0.5 = 1.05.
    EXPECT_NEAR(wind->volume, 0.5f, 1e-3f);  // half way from 20 to 100 m/s
    EXPECT_NEAR(wind->pitch, 0.6f + 0.9f * 0.5f, 1e-3f);
    const Vector2 radius = cam->ActivePreset()->ShakeCameraRadius;
    const Vector3 shake = cam->CameraShakeTransform->localPosition();
    EXPECT_GT(shake.SqrMagnitude(), 0) << "at full shake speed the camera jitters";
    // The jitter changes from frame to frame, so only its bounds can be checked: each axis within
    // its own radius, and no movement in depth.
    EXPECT_LE(std::fabs(shake.x), radius.x + 1e-5f);
    EXPECT_LE(std::fabs(shake.y), radius.y + 1e-5f);
    EXPECT_FLOAT_EQ(shake.z, 0);

    Drive(5, 1.0f);
    EXPECT_EQ(cam->CameraShakeTransform->localPosition(), Vector3::Zero()) << "slow again: back to the centre";
    EXPECT_TRUE(wind->isPlaying()) << "the wind is never stopped, only silenced";
    EXPECT_FLOAT_EQ(wind->volume, 0);
}

TEST_F(CameraRigTest, AccelerationDropsTheCameraBackAndBoostWidensTheView) {
    Spawn();
    ASSERT_TRUE(cam->ActivePreset()->EnableGForceOffset);
    // The resting depth is read before any speed change, as the later checks measure the offset
    // from it.
    const float restZ = cam->LocalCameraPos.z;
    // Each call drives a single 0.02 s frame, so the speed climbs by 1 m/s a frame up to 49 and
    // the speed change stays positive.
    for (int i = 0; i < 50; ++i) Drive(static_cast<float>(i), 0.02f);  // +1 m/s every step
    EXPECT_GT(cam->CarSpeedDelta, 0);
    EXPECT_LT(cam->CameraViewTransform->localPosition().z, restZ) << "gaining speed pushes the camera back";
    // The offset is the filtered speed change times the preset's factor, taken from the resting
    // depth; a positive change therefore lowers z, which is backwards.
    EXPECT_NEAR(cam->CameraViewTransform->localPosition().z,
                restZ - cam->CarSpeedDelta * cam->ActivePreset()->AccelerationGForceMultiplier, 1e-4f);

    Camera* view = cam->MainCamera.Get();
    ASSERT_NE(view, nullptr);
    car->InBoost = true;
    car->CurrentAcceleration = 1;
    car->SetEnabled(false);  // keep the test's boost state
    // 120 frames of 0.02 s are 2.4 s, enough for the field of view to ease to its target within
    // the tolerance.
    Frames(120);
    EXPECT_NEAR(view->fieldOfView, cam->ActivePreset()->BoostFOV, 0.05f);
    car->InBoost = false;
    Frames(120);
    EXPECT_NEAR(view->fieldOfView, cam->ActivePreset()->StandardFOV, 0.05f);
}

TEST_F(CameraRigTest, BrakingMovesTheCameraForwardByTheBrakeFactor) {
    Spawn();
    const CameraPreset* preset = cam->ActivePreset();
    ASSERT_TRUE(preset->EnableGForceOffset);
    ASSERT_NE(preset->BrakeGForceMultiplier, preset->AccelerationGForceMultiplier) << "the two terms can be told apart";
    const float restZ = cam->LocalCameraPos.z;
    // Going from rest to 40 m/s in one frame leaves a large positive speed change. If braking
    // began at once, that remainder could hide the negative one this test needs.
    Drive(40, 6);  // cruise until most of the jump to 40 m/s has left the filter
    for (int i = 0; i < 30; ++i) Drive(40 - static_cast<float>(i), 0.02f);  // -1 m/s every step
    EXPECT_LT(cam->CarSpeedDelta, 0);
    EXPECT_GT(cam->CameraViewTransform->localPosition().z, restZ) << "losing speed moves the camera forward";
    // The speed change is negative here, so subtracting the product raises z and the camera moves
    // forward. Using the acceleration factor by mistake would give a different depth.
    EXPECT_NEAR(cam->CameraViewTransform->localPosition().z, restZ - cam->CarSpeedDelta * preset->BrakeGForceMultiplier,
                1e-4f);
}

TEST_F(CameraRigTest, WallBehindTheCarPullsTheCameraInFrontOfIt) {
    auto physics = CreatePhysicsWorld();
    // The world must be in place before the wall gets its collider and before the rig casts its
    // ray.
    engine->SetPhysics(physics.get());
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition({0, 2, -4});
    // 0.5 m thick and centred on z = -4, so the face towards the car is at -4 + 0.25 = -3.75.
    wall->AddComponent<BoxCollider>()->SetSize({20, 6, 0.5f});
    Spawn();
    Frames(3);
    const Vector3 cameraAt = cam->CameraViewTransform->position();
    EXPECT_GT(cameraAt.z, -4 + 0.25f) << "the camera sits on the car's side of the wall";
    EXPECT_NEAR(cam->RayHit.point.z, -3.75f, 1e-3f) << "the ray hit the wall's near face";
    // The camera stops short of the hit point by DistanceToObstacle instead of sitting on the
    // wall's surface.
    EXPECT_NEAR((cameraAt - cam->RayHit.point).Magnitude(), cam->DistanceToObstacle, 1e-3f);

    // Destroyed at once, so the very next ray finds nothing.
    DestroyImmediate(wall);
    Frames(2);
    EXPECT_EQ(cam->CameraViewTransform->localPosition(), cam->LocalCameraPos) << "no wall: the preset pose again";
    // The engine was given a plain pointer, while the local unique_ptr destroys the world at the
    // end of the test; TearDown runs after that and must not find it.
    engine->SetPhysics(nullptr);
}

// A body `length` m long on a kinematic body, as the vehicle measures itself on creation.
template <class T>
T* MeasuredVehicle(const char* name, float length, Vector3 at) {
    GameObject* go = GameObject::Create(name);
    // Built inactive, so the vehicle does not start up and measure itself until the hull and COM
    // are there.
    go->SetActive(false);
    go->transform().SetPosition(at);
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* hull = GameObject::Create("Hull", &go->transform());
    MeshFilter* mf = hull->AddComponent<MeshFilter>();
    mf->generator.kind = "box";
    // Only the depth varies. It lies along the vehicle's nose, which is the length that Size()
    // reports.
    mf->generator.size = {1.8f, 1.4f, length};
    hull->AddComponent<MeshRenderer>();
    GameObject* com = GameObject::Create("COM", &go->transform());
    T* v = go->AddComponent<T>();
    v->COM = Ref<Transform>(&com->transform());
    // Activation is the last step: the hull's mesh and the COM link must both be set by now.
    go->SetActive(true);
    return v;
}

TEST_F(CameraRigTest, HitchingATwelveMetreTrailerToAFiveMetreCarFramesSeventeen) {
    Spawn();
    // The fixture's own car also stands in the scene; switching it off leaves the measured car as
    // the one in play.
    car->gameObject().SetActive(false);
    CarController* five = MeasuredVehicle<CarController>("Car_5m", 5, {0, 0, 0});
    TrailerController* twelve = MeasuredVehicle<TrailerController>("Trailer_12m", 12, {0, 0, -9});
    ASSERT_NEAR(five->Size(), 5, 1e-4f);
    ASSERT_NEAR(twelve->Size(), 12, 1e-4f);
    // Binds the same rig a second time, now to the measured car, so TargetSize must follow the new
    // car.
    ASSERT_TRUE(rig->Initialize(five));
    Frames(200);
    EXPECT_FLOAT_EQ(cam->TargetSize(), 5);
    const CameraPreset& preset = *cam->ActivePreset();
    // Hitching raises the car's event; the camera glides to the pose for both together.
    five->ConnectedTrailer = Ref<TrailerController>(twelve);
    // The link is set first and the event raised after it, because the rig works out the new size
    // when the event arrives. Here 5 + 12 = 17.
    five->OnConnectTrailer.Invoke();
    EXPECT_FLOAT_EQ(cam->TargetSize(), 17);
    EXPECT_TRUE(cam->SoftMoveRunning());
    // 300 frames let the glide finish, so the pose can be compared exactly.
    Frames(300);
    EXPECT_EQ(cam->CameraViewTransform->localPosition(), preset.GetLocalPosition(17));
    // Unhitched: back to the car's own size.
    five->ConnectedTrailer = Ref<TrailerController>();
    // The same event also announces unhitching: with the link empty, only the car's 5 m counts.
    five->OnConnectTrailer.Invoke();
    Frames(300);
    EXPECT_EQ(cam->CameraViewTransform->localPosition(), preset.GetLocalPosition(5));
}

}  // namespace
