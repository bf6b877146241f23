// The shipping motorbikes ridden on samples/bike_pad: hands off on the straight, steady on the
// 50 m circle, through the slalom, into the wall, and the rider's lean on the ground and in the
// air. docs/vehicles.md lists the figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "damage/DetachableObject.h"
#include "damage/VehicleDamageController.h"
#include "game/common/Extensions.h"
#include "game/GameController.h"
#include "vehicle/BikeController.h"

namespace tg::testing {
namespace {

constexpr float kG = 9.81f;
const char* const kBikes[] = {"bikes/road_bike", "bikes/dirt_bike"};

class BikePad : public DrivingWorld {
protected:
    void TearDown() override {
        GameController::SetPlayerControlOverride(nullptr);
        DrivingWorld::TearDown();
        Resources::UnloadAll();
    }
    // Loads the pad and returns a bike of the template at the named start spot, ridden by `control`.
    BikeController* Ride(const std::string& bikeTemplate, const std::string& spot) {
        GameController::SetPlayerControlOverride(&control);
        std::string error;
        EXPECT_TRUE(SceneManager::LoadSceneNow("samples/bike_pad", &error)) << error;
        engine->Frame(kStep);
        GameController* gc = GameController::Instance();
        CarController* player = gc ? gc->PlayerCar1.Get() : nullptr;
        EXPECT_NE(player, nullptr);
        if (!player) return nullptr;
        GameController::SetPlayerControlOverride(nullptr);
        player->gameObject().SetActive(false);
        GameObject* s = GameObject::Find(spot);
        EXPECT_NE(s, nullptr) << spot;
        if (!s) return nullptr;
        GameObject* t = Resources::LoadTemplate(bikeTemplate);
        EXPECT_NE(t, nullptr) << bikeTemplate;
        if (!t) return nullptr;
        GameObject* go = Instantiate(*t, s->transform().position(), s->transform().rotation());
        BikeController* bike = go ? go->GetComponent<BikeController>() : nullptr;
        if (bike) bike->SetCarControl(&control);
        control = {};
        Simulate(1);  // settle on the springs
        return bike;
    }
    // Throttle or brake towards a speed, m/s.
    void HoldSpeed(CarController* bike, float target) {
        const float err = target - bike->CurrentSpeed();
        control.acceleration = Mathf::Clamp01(0.25f + err * 0.4f);
        control.brakeReverse = err < -1.5f ? Mathf::Clamp01(-err * 0.2f) : 0.0f;
        if (control.brakeReverse > 0) control.acceleration = 0;
    }
    static float Heading(const Transform& t) {
        const Vector3 f = t.forward();
        return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
    }
    static float Tilt(const Transform& t) { return Vector3::Angle(t.up(), Vector3::Up()); }
    // Steering towards a point on the ground, as a fraction of what the bike may steer now. A bike
    // goes where it leans: the aim is taken from the direction of travel, not from the nose.
    static float SteerTowards(CarController* bike, Vector3 aim, float gain) {
        Vector3 fwd = bike->RB()->velocity();
        fwd.y = 0;
        if (fwd.SqrMagnitude() < 1) fwd = ZeroHeight(bike->transform().forward());
        const Vector3 to{aim.x - bike->transform().position().x, 0, aim.z - bike->transform().position().z};
        const float alpha = Vector3::SignedAngle(fwd, to, Vector3::Up());
        return Mathf::Clamp(alpha * gain, -1.0f, 1.0f);
    }
};

TEST_F(BikePad, HandsOffTheRoadBikeRidesStraightAtTenTwentyAndThirty) {
    for (float v : {10.0f, 20.0f, 30.0f}) {
        SCOPED_TRACE(v);
        BikeController* bike = Ride("bikes/road_bike", "Start");
        ASSERT_NE(bike, nullptr);
        const float heading0 = Heading(bike->transform());
        float worstRoll = 0, worstDrift = 0, t = 0;
        const Vector3 from = bike->transform().position();
        while (t < 60) {
            HoldSpeed(bike, v);
            engine->Frame(kStep);
            t += kStep;
            if (t > 2) worstRoll = std::max(worstRoll, std::fabs(bike->CurrentLean()));
            worstDrift = std::max(worstDrift, std::fabs(Mathf::DeltaAngle(heading0, Heading(bike->transform()))));
        }
        const Vector3 to = bike->transform().position();
        std::printf("[RoadBike] hands off at %.0f m/s for 60 s: speed %.2f m/s, worst roll %.3f deg, worst heading "
                    "drift %.3f deg, sideways %.2f m over %.0f m\n",
                    v, bike->CurrentSpeed(), worstRoll, worstDrift, to.x - from.x, to.z - from.z);
        EXPECT_FALSE(bike->InCrash());
        EXPECT_LT(worstRoll, 10);
        EXPECT_LT(worstDrift, 5);
        EXPECT_NEAR(bike->CurrentSpeed(), v, 1.0f);
    }
}

TEST_F(BikePad, SteadyOnTheCircleTheRoadBikeLeansAsTheTurnNeeds) {
    constexpr float R = 50, v = 12, cx = -90, cz = -60;
    BikeController* bike = Ride("bikes/road_bike", "CircleStart");
    ASSERT_NE(bike, nullptr);
    // A rider for the circle: aim at a point 10 m ahead on it, with an integral on the radius error.
    float t = 0, integral = 0, lean = 0, speed = 0, radius = 0;
    int n = 0;
    while (t < 40) {
        const Vector3 p = bike->transform().position();
        const float r = std::hypot(p.x - cx, p.z - cz);
        const float theta = std::atan2(p.z - cz, p.x - cx) + 10 / R;
        integral += (r - R) * kStep;
        const Vector3 aim{cx + (R - 0.3f * integral) * std::cos(theta), 0, cz + (R - 0.3f * integral) * std::sin(theta)};
        control.horizontal = SteerTowards(bike, aim, 0.08f);
        HoldSpeed(bike, v);
        engine->Frame(kStep);
        t += kStep;
        if (t > 25) {
            lean += bike->CurrentLean();
            speed += bike->CurrentSpeed();
            radius += r;
            ++n;
        }
    }
    lean /= n;
    speed /= n;
    radius /= n;
    const float expected = std::atan(v * v / (kG * R)) * Mathf::Rad2Deg;
    std::printf("[RoadBike] on the 50 m circle: %.2f m/s at radius %.2f m, lean %.2f deg; atan(v^2/gR) = %.2f deg "
                "(x%.3f)\n",
                speed, radius, lean, expected, std::fabs(lean) / expected);
    EXPECT_FALSE(bike->InCrash());
    EXPECT_NEAR(radius, R, 2);
    EXPECT_NEAR(speed, v, 0.5f);
    EXPECT_GT(lean, 0) << "turning left, the left side goes down";
    EXPECT_NEAR(std::fabs(lean), expected, 0.15f * expected);
}

TEST_F(BikePad, EachBikeRidesTheSlalomAtTwelveWithoutAFall) {
    for (const char* name : kBikes) {
        SCOPED_TRACE(name);
        BikeController* bike = Ride(name, "SlalomStart");
        ASSERT_NE(bike, nullptr);
        std::vector<Vector3> gates;
        for (int i = 0; i < 10; ++i) gates.push_back(GameObject::Find("Gate_" + std::to_string(i))->transform().position());
        size_t next = 0;
        float t = 0, worstLean = 0, worstMiss = 0;
        int passed = 0;
        float prevZ = bike->transform().position().z;
        while (t < 40 && next < gates.size()) {
            const Vector3 p = bike->transform().position();
            // The line: a wave through the gates that passes each 1.4 m inside its post (the gates'
            // middles are 3 m either side of the line of the slalom, the posts 2 m from the middle),
            // followed 7 m ahead.
            const float za = p.z + 7;
            const float phase = Mathf::Clamp(za - gates[0].z, -10.0f, 1e9f) * Mathf::PI / 20;
            const float xa = 60 - 1.6f * std::cos(phase);
            control.horizontal = SteerTowards(bike, {xa, 0, za}, 0.06f);
            HoldSpeed(bike, 12);
            engine->Frame(kStep);
            t += kStep;
            worstLean = std::max(worstLean, std::fabs(bike->CurrentLean()));
            const float z = bike->transform().position().z;
            if (prevZ < gates[next].z && z >= gates[next].z) {
                const float miss = std::fabs(p.x - gates[next].x);
                worstMiss = std::max(worstMiss, miss);
                if (miss < 2) ++passed;
                ++next;
            }
            prevZ = z;
        }
        std::printf("[%s] slalom at 12 m/s: %d of 10 gates, worst miss %.2f m from a gate's middle, worst lean "
                    "%.1f deg, %.1f s\n",
                    bike->VehicleName.c_str(), passed, worstMiss, worstLean, t);
        EXPECT_FALSE(bike->InCrash());
        EXPECT_EQ(passed, 10);
        EXPECT_LT(worstLean, 50);
    }
}

TEST_F(BikePad, RidingIntoTheWallIsACrashAndAResetRidesAgain) {
    BikeController* bike = Ride("bikes/road_bike", "WallStart");
    ASSERT_NE(bike, nullptr);
    int crashes = 0;
    bike->OnCrashAction.Subscribe(this, [&] { ++crashes; });
    float t = 0, atImpact = 0;
    while (t < 30 && !bike->InCrash()) {
        HoldSpeed(bike, 15);
        engine->Frame(kStep);
        t += kStep;
        if (!bike->InCrash()) atImpact = bike->CurrentSpeed();
    }
    ASSERT_TRUE(bike->InCrash()) << "never crashed";
    EXPECT_EQ(crashes, 1);
    EXPECT_TRUE(bike->BlockControl);
    // Controls stop responding and the bike falls over.
    control.acceleration = 1;
    control.horizontal = 1;
    float onSide = -1;
    for (float s = 0; s < 3 && onSide < 0; s += kStep) {
        engine->Frame(kStep);
        if (Tilt(bike->transform()) > 60) onSide = s;
    }
    std::printf("[RoadBike] into the wall at %.1f m/s: crashed, on its side %.2f s later\n", atImpact, onSide);
    EXPECT_NEAR(atImpact, 15, 1);
    EXPECT_GE(onSide, 0) << "still up 3 s after the crash";
    EXPECT_FLOAT_EQ(bike->CurrentAcceleration, 0);
    EXPECT_EQ(crashes, 1);

    // The hit takes the fairing off its mounts: it hangs on its hinge (or has fallen) for the rest.
    const DetachableObject* fairing = nullptr;
    for (const Ref<DetachableObject>& d : bike->GetComponent<VehicleDamageController>()->DetachableObjects())
        if (d->gameObject().Name() == "Nose") fairing = d.Get();
    ASSERT_NE(fairing, nullptr);
    EXPECT_TRUE(fairing->IsLoose());

    bike->ResetVehicle();
    EXPECT_FALSE(bike->InCrash());
    control = {};
    Simulate(2);
    EXPECT_LT(Tilt(bike->transform()), 5) << "stood up";
    // Back away from the wall, then ride off to the side.
    control.brakeReverse = 1;
    Simulate(2);
    EXPECT_NEAR(bike->transform().InverseTransformDirection(bike->RB()->velocity()).z, -bike->Bike.TargetReverseSpeed, 0.3f);
    control = {};
    Simulate(2);
    const Vector3 from = bike->transform().position();
    // Ridden off as a rider would, easing the throttle in the lean: flat out from a standstill
    // with the bars turned the rear tyre spins up (slip above 5) and the bike slides round, and
    // where it then ends up turns on the last gram of its mass (8 to 20 m for the same ride).
    for (float s = 0; s < 5; s += kStep) {
        HoldSpeed(bike, 8);
        control.acceleration = std::min(control.acceleration, 0.6f);
        control.horizontal = s < 2 ? 0.5f : 0.0f;
        engine->Frame(kStep);
    }
    EXPECT_FALSE(bike->InCrash());
    EXPECT_GT(Vector3::Distance(from, bike->transform().position()), 15);
    EXPECT_LT(Tilt(bike->transform()), 30);
    EXPECT_EQ(crashes, 1);
    bike->OnCrashAction.Unsubscribe(this);
}

TEST_F(BikePad, TheRidersLeanMovesTheCentreOfMassOnTheGroundAndTurnsTheBikeInTheAir) {
    BikeController* bike = Ride("bikes/road_bike", "KickerStart");
    ASSERT_NE(bike, nullptr);
    Rigidbody* rb = bike->RB();
    auto local = [&](const Ref<Transform>& m) { return bike->transform().InverseTransformPoint(m->position()); };
    for (float p : {1.0f, -1.0f, 0.0f}) {
        control.pitch = p;
        Simulate(0.1f);
        const Vector3 expected = local(p > 0 ? bike->FrontComPosition : p < 0 ? bike->RearComPosition : bike->COM);
        EXPECT_LT(Vector3::Distance(rb->centerOfMass(), expected), 1e-4f) << "pitch " << p;
    }
    // Over the kicker at 14 m/s, then full pitch forwards in the air.
    float t = 0;
    while (t < 20 && bike->VehicleIsGrounded()) {
        HoldSpeed(bike, 14);
        engine->Frame(kStep);
        t += kStep;
    }
    ASSERT_FALSE(bike->VehicleIsGrounded()) << "never left the ground";
    control = {};
    control.pitch = 1;
    std::vector<float> gains;
    float prev = bike->transform().InverseTransformDirection(rb->angularVelocity()).x;
    for (int i = 0; i < 10 && !bike->VehicleIsGrounded(); ++i) {
        engine->Frame(kStep);
        if (bike->VehicleIsGrounded()) break;
        const float now = bike->transform().InverseTransformDirection(rb->angularVelocity()).x;
        gains.push_back(now - prev);
        prev = now;
    }
    ASSERT_GE(gains.size(), 4u) << "too short a flight";
    for (size_t i = 1; i < gains.size(); ++i) EXPECT_NEAR(gains[i], bike->Bike.MaxPitchAngularInAir, 0.004f) << i;
    std::printf("[RoadBike] in the air: %zu steps, pitch rate gained %.4f rad/s per step (MaxPitchAngularInAir %.3f)\n",
                gains.size(), gains.back(), bike->Bike.MaxPitchAngularInAir);
}

} // namespace
} // namespace tg::testing
