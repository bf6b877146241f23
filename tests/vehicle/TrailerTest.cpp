// The pickup and the two shipping trailers on real tyres: the hitch's reach and its choice of
// trailer, the coupling closing, the trailer's wheels following the car's brake and gear, the leg,
// towing up a slope, braking in line, a joint that breaks, and the lamps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/Joint.h"
#include "feedback/CarLighting.h"
#include "vehicle/TrailerController.h"

namespace tg::testing {
namespace {

class Trailers : public DrivingWorld {
protected:
    // A car and its template trailer as they were generated.
    TrailerController* SpawnTrailer(const std::string& name, Vector3 at, Quaternion rotation = Quaternion::Identity()) {
        GameObject* t = Resources::LoadTemplate(name);
        if (!t) return nullptr;
        GameObject* go = Instantiate(*t, at, rotation);
        return go ? go->GetComponent<TrailerController>() : nullptr;
    }

    static Vector3 Hitch(const CarController* c) { return c->TrailerConnectorPosition->position(); }
    static Vector3 Eye(const TrailerController* t) { return t->TrailerConnectorPosition->position(); }

    // The trailer turned like the car, its tow eye `gap` m straight behind the car's hitch.
    TrailerController* SpawnBehind(CarController* c, const std::string& name, float gap) {
        const Quaternion rotation = c->transform().rotation();
        TrailerController* t = SpawnTrailer(name, c->transform().position(), rotation);
        if (!t) return nullptr;
        const Vector3 eyeToRoot = t->transform().position() - Eye(t);
        const Vector3 eyeAt = Hitch(c) - c->transform().forward() * gap;
        // A few centimetres up, so that it settles onto its wheels and leg.
        t->transform().SetPosition(eyeAt + eyeToRoot + c->transform().up() * 0.03f);
        return t;
    }

    // Car and trailer hitched and settled on flat ground, the coupling closed.
    std::pair<CarController*, TrailerController*> Pair(const std::string& trailer, Vector3 at = {0, 0.02f, 0}, float gap = 0.2f) {
        CarController* c = SpawnCar("cars/pickup", at);
        TrailerController* t = c ? SpawnBehind(c, trailer, gap) : nullptr;
        if (!t) return {c, t};
        Simulate(0.3f);
        c->TryConnectDisconnectTrailer();
        Simulate(3);
        return {c, t};
    }

    void FlatGround() {
        for (float z = -2000; z < 2000; z += 500) Ground({200, 2, 500}, {0, 0, z + 250});
    }

    // Degrees between the two noses on the ground plane.
    static float HitchAngle(const VehicleController* a, const VehicleController* b) {
        return Vector3::Angle(ZeroHeightOf(a->transform().forward()), ZeroHeightOf(b->transform().forward()));
    }
    static Vector3 ZeroHeightOf(Vector3 v) { return {v.x, 0, v.z}; }

    static WheelCollider* Physics(const Ref<Wheel>& w) { return w->GetComponent<WheelCollider>(); }
};

struct Counter {
    explicit Counter(CarController* c) : car(c) { sub = car->OnConnectTrailer.Subscribe([this] { ++events; }); }
    CarController* car;
    Subscription sub;
    int events = 0;
};

struct ReachCase {
    const char* name;
    float gap;        // m from the car's hitch to the trailer's eye
    bool inReach;
};

TEST_F(Trailers, HitchTakesATrailerInReachAndNothingBeyond) {
    FlatGround();
    const ReachCase cases[] = {
        {"eye 0.2 m behind the hitch", 0.2f, true},
        {"eye 0.4 m behind the hitch", 0.4f, true},
        {"eye 1.2 m behind the hitch", 1.2f, false},
    };
    float x = -60;
    for (const ReachCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        CarController* c = SpawnCar("cars/pickup", {x, 0.02f, 0});
        TrailerController* t = SpawnBehind(c, "trailers/flatbed", rc.gap);
        ASSERT_NE(t, nullptr);
        x += 30;
        Simulate(0.3f);
        Counter counter(c);
        EXPECT_EQ(c->CanConnectTrailer, rc.inReach);
        EXPECT_EQ(c->NearestTrailer.Get(), rc.inReach ? t : nullptr);
        c->TryConnectDisconnectTrailer();
        EXPECT_EQ(counter.events, rc.inReach ? 1 : 0);
        EXPECT_EQ(c->ConnectedTrailer.Get(), rc.inReach ? t : nullptr);
        EXPECT_EQ(t->ConnectedToCar(), rc.inReach ? c : nullptr);
        EXPECT_EQ(t->GetComponent<ConfigurableJoint>() != nullptr, rc.inReach);
    }
}

// The hitch's choice among tow eyes in its volume, fed directly: the nearest free trailer wins
// whatever the order they came in, leaving hands the choice on, and a collider of the mask that
// belongs to no trailer counts as reach without a trailer.
TEST_F(Trailers, NearestFreeTrailerAmongThoseInReach) {
    FlatGround();
    CarController* c = SpawnCar("cars/pickup", {0, 0.02f, 0});
    CarController* other = SpawnCar("cars/pickup", {60, 0.02f, 0});
    TrailerController* near = SpawnTrailer("trailers/flatbed", {-20, 0, -20});
    TrailerController* far = SpawnTrailer("trailers/box", {20, 0, -40});
    TrailerController* taken = SpawnTrailer("trailers/flatbed", {-30, 0, -10});
    Simulate(0.1f);
    auto eye = [](TrailerController* t) -> Collider& { return *t->TrailerConnectorPosition->GetComponent<Collider>(); };
    taken->ConnectVehicle(other);

    c->OnTriggerEnter(eye(far));
    EXPECT_EQ(c->NearestTrailer.Get(), far);
    c->OnTriggerEnter(eye(taken));
    EXPECT_EQ(c->NearestTrailer.Get(), far) << "a trailer hitched to another car is not free";
    c->OnTriggerEnter(eye(near));
    EXPECT_EQ(c->NearestTrailer.Get(), near) << "nearer than the first one in";
    c->OnTriggerEnter(eye(near));  // the same eye through a second pair
    c->OnTriggerExit(eye(near));
    EXPECT_EQ(c->NearestTrailer.Get(), far);
    EXPECT_TRUE(c->CanConnectTrailer);
    c->OnTriggerExit(eye(far));
    c->OnTriggerExit(eye(taken));
    EXPECT_FALSE(c->CanConnectTrailer);
    EXPECT_EQ(c->NearestTrailer.Get(), nullptr);

    // A body's collider on the mask's layer that is no trailer: reach, but nothing to take.
    near->TrailerConnectorPosition->gameObject().SetLayer(12);
    GameObject* post = GameObject::Create("Post");
    post->transform().SetPosition({0, 1, -50});
    post->SetLayer(12);
    post->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Collider* postCollider = post->AddComponent<SphereCollider>();
    c->OnTriggerEnter(*postCollider);
    EXPECT_TRUE(c->CanConnectTrailer);
    EXPECT_EQ(c->NearestTrailer.Get(), nullptr);
    Counter counter(c);
    c->TryConnectDisconnectTrailer();
    EXPECT_EQ(counter.events, 0);
    // A collider on another layer is not looked at.
    c->OnTriggerExit(*postCollider);
    c->OnTriggerEnter(*near->GetComponentInChildren<BoxCollider>());
    EXPECT_FALSE(c->CanConnectTrailer);
}

TEST_F(Trailers, CouplingClosesAtConnectSpeedThenWheelsFollowTheCarsGearAndBrake) {
    FlatGround();
    CarController* c = SpawnCar("cars/pickup", {0, 0.02f, 0});
    TrailerController* t = SpawnBehind(c, "trailers/flatbed", 0.4f);
    Simulate(0.3f);
    const float start = (Hitch(c) - Eye(t)).Magnitude();
    c->TryConnectDisconnectTrailer();
    ConfigurableJoint* joint = t->HitchJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_FLOAT_EQ(joint->linearLimit.limit, start);
    EXPECT_EQ(joint->breakForce, t->JointConfig.BrakeForce);
    EXPECT_FALSE(joint->enableCollision);

    // Each step closes ConnectSpeed × step of what is left; below 1 cm it snaps to 0. Meanwhile
    // the wheels get the rolling torque and no brake.
    const float k = t->ConnectSpeed * kStep;
    float expected = start;
    int steps = 0;
    while (joint->linearLimit.limit > 0 && steps < 500) {
        expected = expected < 0.01f ? 0.0f : expected * (1 - k);
        engine->Frame(kStep);
        ++steps;
        ASSERT_NEAR(joint->linearLimit.limit, expected, 1e-5f) << "step " << steps;
        if (joint->linearLimit.limit > 0)
            for (auto& w : t->Wheels) {
                EXPECT_FLOAT_EQ(Physics(w)->motorTorque, 1e-7f);
                EXPECT_EQ(Physics(w)->brakeTorque, 0);
            }
    }
    EXPECT_EQ(joint->linearLimit.limit, 0);
    EXPECT_EQ(steps, static_cast<int>(std::ceil(std::log(0.01f / start) / std::log(1 - k))) + 1);
    Simulate(1);
    EXPECT_LT((Hitch(c) - Eye(t)).Magnitude(), 0.03f) << "the eye sits on the ball";
    EXPECT_EQ(t->TrailerSupportObject->transform().localPosition(), t->ConnectedSupportPosition) << "the leg folds";

    // In neutral no motor torque; in gear the rolling torque; braking at 0.7 brakes each trailer
    // wheel at 0.7 of its own maximum.
    auto expectWheels = [&](const char* what, float torque, float brake) {
        SCOPED_TRACE(what);
        for (auto& w : t->Wheels) {
            EXPECT_FLOAT_EQ(Physics(w)->motorTorque, torque);
            EXPECT_FLOAT_EQ(Physics(w)->brakeTorque, brake * w->MaxBrakeTorque);
        }
    };
    ASSERT_EQ(c->CurrentGear(), 0);
    expectWheels("neutral", 0, 0);
    control.acceleration = 0.4f;
    RunUntil([&] { return c->CurrentGear() == 1; }, 3);
    Simulate(1);
    expectWheels("first gear", 1e-7f, 0);
    control.acceleration = 0;
    control.brakeReverse = 0.7f;
    engine->Frame(kStep);
    ASSERT_EQ(c->CurrentGear(), 1);
    expectWheels("braking at 0.7", 1e-7f, 0.7f);
}

TEST_F(Trailers, UnhitchedTrailerStandsOnItsLegAtRest) {
    FlatGround();
    auto [c, t] = Pair("trailers/box");
    ASSERT_NE(t, nullptr);
    control.acceleration = 0.6f;
    Simulate(4);
    control.acceleration = 0;
    control.brakeReverse = 1;
    RunUntil([&] { return c->CurrentSpeed() < 0.05f; }, 10);
    control.brakeReverse = 0;
    Counter counter(c);
    c->TryConnectDisconnectTrailer();
    EXPECT_EQ(counter.events, 1);
    EXPECT_EQ(c->ConnectedTrailer.Get(), nullptr);
    EXPECT_EQ(t->ConnectedToCar(), nullptr);
    Simulate(3);
    EXPECT_EQ(t->GetComponent<ConfigurableJoint>(), nullptr);
    EXPECT_EQ(t->TrailerSupportObject->transform().localPosition(), t->DisconnectedSupportPosition);
    EXPECT_LT(t->CurrentSpeed(), 0.02f);
    EXPECT_LT(t->RB()->angularVelocity().Magnitude(), 0.02f);
    const Transform& foot = *t->TrailerSupportObject->transform().Find("Foot");
    EXPECT_NEAR(foot.position().y, 0.04f, 0.04f) << "the foot on the ground";
    EXPECT_LT(Vector3::Angle(t->transform().up(), Vector3::Up()), 3.0f) << "standing level";
    for (auto& w : t->Wheels) {
        EXPECT_TRUE(w->IsGrounded());
        EXPECT_EQ(Physics(w)->brakeTorque, 0);
    }
    // And it can be taken again.
    c->TryConnectDisconnectTrailer();
    EXPECT_EQ(c->ConnectedTrailer.Get(), t);
}

TEST_F(Trailers, PickupTowsTheBoxTrailerUpATenDegreeRampFromStandstill) {
    // Flat ground, then a 30 m ramp of 10 degrees rising along +z from z = 0 to a plateau 5.2 m up.
    const float deg = 10, len = 30, rad = deg * Mathf::Deg2Rad;
    const float top = len * std::sin(rad), topZ = len * std::cos(rad);
    Ground({30, 2, 80}, {0, 0, -40});
    Ground({30, 2, len}, {0, top / 2, topZ / 2}, nullptr, -deg);
    Ground({30, top + 2, 40}, {0, top, topZ + 20});
    // Standing with the pickup's nose 1.5 m before the ramp, the heavier trailer hitched behind.
    auto [c, t] = Pair("trailers/box", {0, 0.02f, -4});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(c->ConnectedTrailer.Get(), t);
    ASSERT_LT(c->CurrentSpeed(), 0.05f);
    control.acceleration = 1;
    const float seconds = RunUntil([&] { return c->transform().position().z > topZ + 3; }, 20);
    std::printf("box trailer up the 10 deg ramp from standstill: over the top in %.1f s at %.1f km/h\n", seconds,
                c->CurrentSpeed() * 3.6f);
    EXPECT_LT(seconds, 20.0f) << "over the top";
    EXPECT_GT(c->CurrentSpeed(), 5 / 3.6f);
    EXPECT_EQ(c->ConnectedTrailer.Get(), t);
    EXPECT_LT(HitchAngle(c, t), 5.0f);
}

TEST_F(Trailers, BrakingFromSixtyWithTheTrailerStaysInLineAndShort) {
    FlatGround();
    // Accelerates to 60 km/h, brakes fully; metres to a stop and the largest hitch angle.
    auto stop = [&](CarController* c, TrailerController* t, float& maxAngle) {
        control = {};
        control.acceleration = 1;
        RunUntil([&] { return c->CurrentSpeed() >= 60 / 3.6f; }, 30);
        control.acceleration = 0;
        control.brakeReverse = 1;
        const Vector3 from = c->transform().position();
        maxAngle = 0;
        RunUntil([&] {
            if (t) maxAngle = std::max(maxAngle, HitchAngle(c, t));
            return c->CurrentSpeed() < 0.1f;
        }, 20);
        control = {};
        return (c->transform().position() - from).Magnitude();
    };
    float angle = 0;
    CarController* solo = SpawnCar("cars/pickup", {-40, 0.02f, -1500});
    Simulate(1);
    const float alone = stop(solo, nullptr, angle);
    Destroy(&solo->gameObject());
    auto [c, t] = Pair("trailers/box", {40, 0.02f, -1500});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(c->ConnectedTrailer.Get(), t);
    const float towing = stop(c, t, angle);
    std::printf("60-0 km/h: %.1f m alone, %.1f m with the box trailer (%+.0f %%), hitch angle at most %.1f deg\n", alone,
                towing, (towing / alone - 1) * 100, angle);
    EXPECT_LT(towing, alone * 1.3f);
    EXPECT_LT(angle, 15.0f);
    EXPECT_EQ(c->ConnectedTrailer.Get(), t);
}

TEST_F(Trailers, BrokenJointFreesTheTrailerWithinAStep) {
    FlatGround();
    CarController* c = SpawnCar("cars/pickup", {0, 0.02f, 0});
    TrailerController* t = SpawnBehind(c, "trailers/flatbed", 0.2f);
    Simulate(0.3f);
    Counter counter(c);
    c->TryConnectDisconnectTrailer();
    Simulate(2.5f);
    ASSERT_NE(t->HitchJoint(), nullptr);
    // Standing, the hitch carries the drawbar's weight (about 1.4 kN); pulling away at full
    // throttle asks about 3 kN of it.
    t->HitchJoint()->breakForce = 2200;
    Simulate(0.5f);
    ASSERT_EQ(c->ConnectedTrailer.Get(), t) << "holds while the car stands";
    control.acceleration = 1;
    int stepsWithoutJoint = 0;
    for (float time = 0; time < 6 && c->ConnectedTrailer; time += kStep) {
        engine->Frame(kStep);
        if (c->ConnectedTrailer && !t->GetComponent<ConfigurableJoint>()) ++stepsWithoutJoint;
    }
    EXPECT_EQ(c->ConnectedTrailer.Get(), nullptr);
    EXPECT_LE(stepsWithoutJoint, 1) << "noticed on the trailer's next step";
    EXPECT_EQ(counter.events, 2) << "hitch, then the unhitch by the break";
    EXPECT_EQ(t->ConnectedToCar(), nullptr);
    EXPECT_EQ(t->SupportTargetPos, t->DisconnectedSupportPosition);
    Simulate(1.5f);
    control.acceleration = 0;
    Simulate(3);
    // A free body in the scene: still there, on its wheels and leg, left behind.
    ASSERT_TRUE(t->gameObject().activeInHierarchy());
    EXPECT_NE(t->RB(), nullptr);
    EXPECT_GT((c->transform().position() - t->transform().position()).Magnitude(), 12.0f);
    EXPECT_LT(t->CurrentSpeed(), 0.5f);
    EXPECT_TRUE(t->VehicleIsGrounded());
}

// A hitched car put back on its wheels 2 m up takes its trailer along, straight behind it.
TEST_F(Trailers, ResetCarriesTheHitchedTrailerAlong) {
    FlatGround();
    auto [c, t] = Pair("trailers/flatbed");
    ASSERT_EQ(c->ConnectedTrailer.Get(), t);
    c->transform().SetRotation(Quaternion::Euler(0, 30, 0));  // a car turned where it stands
    c->ResetVehicle();
    EXPECT_LT((Eye(t) - Hitch(c)).Magnitude(), 0.01f);
    EXPECT_LT(HitchAngle(c, t), 0.01f);
    Simulate(3);
    EXPECT_EQ(c->ConnectedTrailer.Get(), t);
    EXPECT_NE(t->HitchJoint(), nullptr);
    EXPECT_LT((Eye(t) - Hitch(c)).Magnitude(), 0.05f);
    EXPECT_LT(t->CurrentSpeed(), 0.05f);
    EXPECT_TRUE(t->VehicleIsGrounded());
}

// A car taken out of play while hitched (the player switching cars) leaves its trailer standing;
// brought back elsewhere, it does not pull the trailer to it.
TEST_F(Trailers, CarTakenOutOfPlayLeavesItsTrailerStanding) {
    FlatGround();
    auto [c, t] = Pair("trailers/flatbed");
    ASSERT_EQ(c->ConnectedTrailer.Get(), t);
    const Vector3 standing = t->transform().position();
    c->gameObject().SetActive(false);
    Simulate(0.1f);
    EXPECT_EQ(t->ConnectedToCar(), nullptr);
    EXPECT_EQ(c->ConnectedTrailer.Get(), nullptr);
    EXPECT_EQ(t->GetComponent<ConfigurableJoint>(), nullptr);
    EXPECT_EQ(t->SupportTargetPos, t->DisconnectedSupportPosition);
    c->transform().SetPosition({30, 0.02f, 0});
    c->gameObject().SetActive(true);
    Simulate(2);
    EXPECT_LT((t->transform().position() - standing).Magnitude(), 0.1f);
    EXPECT_LT(t->CurrentSpeed(), 0.02f);
}

// The car's lamps reach the trailer's through the lighting chain while hitched; what the car
// shows at the moment of hitching shows on the trailer at once.
TEST_F(Trailers, TrailerLampsFollowTheCarsAndGoOffWhenUnhitched) {
    FlatGround();
    CarController* c = SpawnCar("cars/pickup", {0, 0.02f, 0});
    TrailerController* t = SpawnBehind(c, "trailers/flatbed", 0.2f);
    Simulate(0.3f);
    CarLighting* carLights = c->GetComponent<CarLighting>();
    CarLighting* lights = t->GetComponent<CarLighting>();
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(t->CarLighting(), static_cast<ITowLighting*>(lights));
    auto on = [](const std::vector<Ref<LightObject>>& lamps) {
        int n = 0;
        for (auto& l : lamps) n += l->LightIsOn ? 1 : 0;
        return n;
    };
    ASSERT_EQ(lights->BrakeLights.size(), 2u);
    ASSERT_EQ(lights->ReverseLights.size(), 2u);
    ASSERT_EQ(lights->LeftTurnLights.size(), 1u);
    carLights->SwitchMainLights();
    Simulate(0.1f);
    const int carMain = on(carLights->MainLights);
    EXPECT_EQ(on(lights->MainLights), 0) << "not hitched yet";
    c->TryConnectDisconnectTrailer();
    EXPECT_EQ(on(lights->MainLights), 2) << "the tail lamps light with the car's at the hitch";

    // Rolling forwards, then braking: brake lamps; held at a stop, the automatic box selects
    // reverse: reversing lamps; throttle again: first gear, reversing lamps off.
    control.acceleration = 0.5f;
    Simulate(1.5f);
    EXPECT_EQ(on(lights->BrakeLights), 0);
    control.acceleration = 0;
    control.brakeReverse = 1;
    Simulate(0.1f);
    EXPECT_EQ(on(lights->BrakeLights), 2);
    RunUntil([&] { return c->CurrentGear() == -1; }, 10);
    ASSERT_EQ(c->CurrentGear(), -1);
    Simulate(0.1f);
    EXPECT_EQ(on(lights->ReverseLights), 2);
    control.brakeReverse = 0;
    control.acceleration = 1;
    RunUntil([&] { return c->CurrentGear() == 1; }, 10);
    control.acceleration = 0;
    Simulate(0.1f);
    EXPECT_EQ(on(lights->ReverseLights), 0);
    EXPECT_EQ(on(lights->BrakeLights), 0);

    carLights->TurnsEnable(TurnsStates::Left);
    int together = 0, lit = 0;
    for (int i = 0; i < 100; ++i) {
        engine->Frame(kStep);
        together += (on(lights->LeftTurnLights) > 0) == (on(carLights->LeftTurnLights) > 0) ? 1 : 0;
        lit += on(lights->LeftTurnLights);
    }
    EXPECT_EQ(together, 100) << "blinking in step with the car";
    EXPECT_GT(lit, 30);
    EXPECT_EQ(on(lights->RightTurnLights), 0);

    c->TryConnectDisconnectTrailer();
    EXPECT_EQ(carLights->AdditionalLighting.Get(), nullptr);
    Simulate(1.2f);
    for (auto* list : {&lights->MainLights, &lights->BrakeLights, &lights->ReverseLights, &lights->LeftTurnLights,
                       &lights->RightTurnLights})
        EXPECT_EQ(on(*list), 0);
    EXPECT_EQ(on(carLights->MainLights), carMain) << "the car's own lamps stay as they were";
}

// A trailer built without its leg: the error names it once, and it hitches all the same.
TEST_F(Trailers, TrailerWithoutALegSaysSoAndStillHitches) {
    FlatGround();
    CarController* c = SpawnCar("cars/pickup", {0, 0.02f, 0});
    GameObject* go = GameObject::Create("LegLess");
    go->SetActive(false);
    go->SetLayer(8);
    go->AddComponent<Rigidbody>()->SetMass(800);
    GameObject* hull = GameObject::Create("Hull", &go->transform());
    hull->transform().SetLocalPosition({0, 0.5f, 0});
    hull->AddComponent<MeshFilter>()->generator = {};
    hull->GetComponent<MeshFilter>()->generator.kind = "box";
    hull->GetComponent<MeshFilter>()->generator.size = {2, 1, 4};
    hull->AddComponent<MeshRenderer>();
    hull->AddComponent<BoxCollider>()->SetSize({2, 1, 4});
    GameObject* com = GameObject::Create("COM", &go->transform());
    GameObject* eye = GameObject::Create("Eye", &go->transform());
    eye->transform().SetLocalPosition({0, 0.55f, 3});
    eye->SetLayer(12);
    eye->AddComponent<SphereCollider>()->radius = 0.07f;
    auto* trailer = go->AddComponent<TrailerController>();
    trailer->COM = Ref<Transform>(&com->transform());
    trailer->TrailerConnectorPosition = Ref<Transform>(&eye->transform());
    go->transform().SetPosition({0, 0.01f, -2.9f - 3.1f});
    LogRecorder log;
    go->SetActive(true);
    EXPECT_TRUE(log.Contains("[LegLess] trailer without TrailerSupportObject"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    Simulate(0.3f);
    c->TryConnectDisconnectTrailer();
    Simulate(0.5f);
    EXPECT_EQ(c->ConnectedTrailer.Get(), trailer);
    EXPECT_NE(trailer->HitchJoint(), nullptr);
}

}  // namespace
}  // namespace tg::testing
