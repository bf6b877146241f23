// The shipping test cars on real tyres and suspension: gear changes, reverse, drift assist,
// spinning on the spot, surfaces, and the hatchback's acceptance figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "engine/core/Log.h"

namespace tg::testing {
namespace {

class Driving : public DrivingWorld {
protected:
    CarController* Pad(const std::string& car = "cars/hatchback", Vector3 at = {0, 0.02f, -3900},
                       GroundConfig* surface = nullptr) {
        // Tiles: a single box kilometres long makes the wheels' ray casts against it unreliable.
        for (float z = -4000; z < 4000; z += 500) Ground({400, 2, 500}, {0, 0, z + 250}, surface);
        return SpawnCar(car, at);
    }
    float Kmh(CarController* c) const { return c->CurrentSpeed() * 3.6f; }
};

TEST_F(Driving, TemplatesSpawnAndSettleOnTheirWheels) {
    Ground({200, 2, 200});
    const char* cars[] = {"cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup"};
    float x = -60;
    std::vector<CarController*> spawned;
    for (const char* name : cars) {
        CarController* c = SpawnCar(name, {x, 0.02f, 0});
        ASSERT_NE(c, nullptr) << name;
        ASSERT_EQ(c->Wheels.size(), 4u) << name;
        spawned.push_back(c);
        x += 40;
    }
    Simulate(2);
    for (CarController* c : spawned) {
        SCOPED_TRACE(c->VehicleName);
        EXPECT_TRUE(c->VehicleIsGrounded());
        EXPECT_LT(c->CurrentSpeed(), 0.05f);
        EXPECT_NEAR(Vector3::Angle(c->transform().up(), Vector3::Up()), 0, 1.0f);
        for (auto& w : c->Wheels) EXPECT_TRUE(w->IsGrounded());
        EXPECT_GT(c->Size(), 3.5f);
        EXPECT_EQ(c->CurrentGear(), 0);
    }
    EXPECT_EQ(spawned[3]->TrailerConnectorPosition.Get() != nullptr, true);
}

TEST_F(Driving, AutomaticShiftsUpThroughEveryGearAndDownWhenBraking) {
    CarController* car = Pad();
    // Let the engine settle at idle: pulling away while it is still below idle drops first gear
    // for a moment (the below-idle downshift) before the start rule engages it again.
    Simulate(2);
    CarEventRecorder events(car);
    control.acceleration = 1;
    const int top = static_cast<int>(car->Gearbox.GearsRatio.size());
    RunUntil([&] { return car->CurrentGear() == top; }, 60);
    std::vector<int> up = events.gears;
    for (int g : up) std::printf("%d ", g);
    std::printf("\n");
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up.back(), top);
    for (int g = 1; g <= top; ++g) EXPECT_NE(std::find(up.begin(), up.end(), g), up.end()) << "gear " << g;
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << "no downshift under full throttle";
    events.gears.clear();
    control.acceleration = 0;
    control.brakeReverse = 1;
    RunUntil([&] { return car->CurrentSpeed() < 0.5f; }, 30);
    control.brakeReverse = 0;
    Simulate(0.5f);
    // Down again on the way to a stop: every forward gear below the top appears, ending in neutral.
    for (int g = top - 1; g >= 1; --g)
        EXPECT_NE(std::find(events.gears.begin(), events.gears.end(), g), events.gears.end()) << "gear " << g;
    EXPECT_EQ(car->CurrentGear(), 0);
}

TEST_F(Driving, ReverseFromStandstillWithTheBrakePedalAndRelease) {
    CarController* car = Pad();
    Simulate(1);
    control.brakeReverse = 1;
    Simulate(0.1f);
    EXPECT_EQ(car->CurrentGear(), -1);
    Simulate(3);
    EXPECT_EQ(car->VehicleDirection(), -1);
    EXPECT_GT(car->CurrentSpeed(), 3);
    control.brakeReverse = 0;
    control.acceleration = 1;  // in reverse the accelerator brakes
    RunUntil([&] { return car->CurrentSpeed() < 0.3f; }, 10);
    control.acceleration = 0;
    Simulate(0.5f);
    EXPECT_EQ(car->CurrentGear(), 0);
    EXPECT_LT(car->CurrentSpeed(), 0.5f);
}

TEST_F(Driving, DriftAssistCounterSteersASlide) {
    CarController* car = Pad("cars/coupe");
    control.acceleration = 1;
    RunUntil([&] { return Kmh(car) > 70; }, 20);
    // Yank the handbrake and turn in hard: the tail comes round.
    control.acceleration = 0.6f;
    control.horizontal = 1;
    control.handBrake = true;
    float maxSlide = 0, steerAtSlide = 0;
    for (int i = 0; i < 60; ++i) {
        Simulate(kStep);
        if (car->VelocityAngle() < maxSlide) {
            maxSlide = car->VelocityAngle();
            steerAtSlide = car->CurrentSteerAngle;
        }
    }
    // Turning right swings the tail out to the left: the car slides with velocity left of the
    // nose (negative angle) and the assist steers left, into the slide, against the request.
    ASSERT_LT(maxSlide, -8) << "no slide";
    control.horizontal = 0;
    control.handBrake = false;
    Simulate(kStep * 3);
    EXPECT_LT(car->CurrentSteerAngle, -2) << "wheels should point into the slide";
    (void)steerAtSlide;
}

TEST_F(Driving, BothPedalsAtWalkingPaceSpinTheCar) {
    CarController* car = Pad("cars/coupe");
    Simulate(1);
    control.acceleration = 1;
    control.brakeReverse = 1;
    control.horizontal = 1;
    const float startYaw = car->transform().eulerAngles().y;
    float turned = 0, last = startYaw;
    for (int i = 0; i < 150; ++i) {
        Simulate(kStep);
        const float yaw = car->transform().eulerAngles().y;
        turned += Mathf::DeltaAngle(last, yaw);
        last = yaw;
    }
    EXPECT_GT(turned, 90) << "a right spin on the spot";
    EXPECT_LT(car->CurrentSpeed(), car->Steer.MinSpeedForHelp * 2.5f);
}

TEST_F(Driving, SurfaceChangeSetsTheStiffnessOnce) {
    GroundConfig* asphalt = Resources::Load<GroundConfig>("ground/asphalt");
    GroundConfig* ice = Resources::Load<GroundConfig>("ground/ice");
    ASSERT_NE(asphalt, nullptr);
    ASSERT_NE(ice, nullptr);
    EXPECT_NE(asphalt->WheelStiffness, ice->WheelStiffness);
    Ground({40, 2, 60}, {0, 0, 0}, asphalt);
    Ground({40, 2, 60}, {0, 0, 60}, ice);
    CarController* car = SpawnCar("cars/hatchback", {0, 0.02f, -20});
    WheelCollider* frontLeft = car->Wheels[0]->WheelCollider();
    int changes = 0;
    GroundConfig* last = nullptr;
    control.acceleration = 0.6f;
    for (int i = 0; i < 400 && car->transform().position().z < 60; ++i) {
        Simulate(kStep);
        GroundConfig* now = car->Wheels[0]->CurrentGroundConfig();
        if (now != last) { ++changes; last = now; }
    }
    EXPECT_EQ(last, ice);
    EXPECT_FLOAT_EQ(frontLeft->groundStiffness, ice->WheelStiffness);
    EXPECT_EQ(changes, 2) << "asphalt once, ice once";
}

// ---- acceptance: the hatchback on a flat asphalt pad ----------------------------------------

TEST_F(Driving, HatchbackAcceleratesBrakesAndTopsOutLikeItsKind) {
    CarController* car = Pad();
    Simulate(0.5f);
    control.acceleration = 1;
    const float t100 = RunUntil([&] { return Kmh(car) >= 100; }, 30);
    control.acceleration = 1;
    RunUntil([&] { return false; }, 40);
    const float top = Kmh(car);
    std::printf("[hatchback] 0-100 km/h %.2f s, speed after 40 s more %.1f km/h, gear %d, rpm %.0f\n", t100, top,
                car->CurrentGear(), car->EngineRPM);
    // Brake from 100 km/h.
    control.acceleration = 0;
    control.brakeReverse = 0.3f;
    RunUntil([&] { return Kmh(car) <= 100; }, 30);
    control.brakeReverse = 1;
    const Vector3 from = car->transform().position();
    RunUntil([&] { return car->CurrentSpeed() < 0.1f; }, 20);
    const float distance = Vector3::Distance(from, car->transform().position());
    std::printf("[hatchback] 100-0 km/h in %.1f m\n", distance);
    // The time a loss-free car at the engine's peak power would need: m v² / 2P. Drive losses,
    // traction in first gear, shift gaps and drag make a real car take about twice as long.
    float peakPower = 0;  // W
    for (float rpm = car->MinRPM(); rpm <= car->Engine.RPMToNextGear; rpm += 50)
        peakPower = Mathf::Max(peakPower, car->Engine.MotorTorqueFromRpmCurve.Evaluate(rpm * 0.001f) *
                                              car->Engine.MaxMotorTorque * rpm * Mathf::PI / 30.0f);
    const float bound = car->RB()->mass() * 27.78f * 27.78f / (2.0f * peakPower);
    std::printf("[hatchback] peak power %.1f kW, loss-free 0-100 bound %.2f s\n", peakPower / 1000, bound);
    EXPECT_GT(t100, 1.6f * bound);
    EXPECT_LT(t100, 2.8f * bound);
    EXPECT_GT(distance, 35);
    EXPECT_LT(distance, 50);
    EXPECT_GT(top, 160);
    EXPECT_LT(top, 215);
}

// Every shipped vehicle template with an engine and a gearbox: the cars, and the motorbikes
// (bikes are cars in this sense) as they are added under content/templates/bikes.
std::vector<std::string> DrivenTemplates() {
    std::vector<std::string> out;
    for (const char* dir : {"cars", "bikes"}) {
        const std::filesystem::path root = std::filesystem::path(TG_SOURCE_DIR "/content/templates") / dir;
        if (!std::filesystem::is_directory(root)) continue;
        for (const auto& f : std::filesystem::directory_iterator(root))
            if (f.path().extension() == ".json") out.push_back(std::string(dir) + "/" + f.path().stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Driving, FullThrottleFromRestEngagesEachGearOnceInOrder) {
    // The pedal floored at once (a gamepad trigger, a finger) and rising at 3 a second (a key).
    const float pedalRates[] = {1e6f, 3.0f};
    for (const std::string& name : DrivenTemplates()) {
        for (float rate : pedalRates) {
            SCOPED_TRACE(name + (rate > 100 ? ", floored" : ", key"));
            SceneManager::CreateEmptyScene(name);
            control = PlainCarControl{};
            CarController* car = Pad(name, {0, 0.02f, -3900}, Resources::Load<GroundConfig>("ground/asphalt"));
            ASSERT_NE(car, nullptr);
            Simulate(2);  // settle at idle
            CarEventRecorder events(car);
            const int top = static_cast<int>(car->Gearbox.GearsRatio.size());
            for (float t = 0; t < 30 && car->CurrentGear() < top; t += kStep) {
                control.acceleration = std::min(1.0f, (t + kStep) * rate);
                engine->Frame(kStep);
            }
            ASSERT_FALSE(events.gears.empty());
            std::vector<int> expected;
            for (int g = 1; g <= events.gears.back(); ++g) expected.push_back(g);
            EXPECT_EQ(events.gears, expected) << "each gear once, in order, up to gear " << events.gears.back();
            EXPECT_GE(events.gears.back(), 3) << "a full-throttle start goes well beyond second gear";
        }
    }
}

TEST_F(Driving, FullReverseStaysUnderTheReverseLimit) {
    for (const std::string& name : DrivenTemplates()) {
        SCOPED_TRACE(name);
        SceneManager::CreateEmptyScene(name);
        control = PlainCarControl{};
        // 4 km of road behind it.
        CarController* car = Pad(name, {0, 0.02f, 0}, Resources::Load<GroundConfig>("ground/asphalt"));
        ASSERT_NE(car, nullptr);
        Simulate(1);
        control.brakeReverse = 1;
        const float limit = car->Gearbox.MaxReverseSpeed;
        ASSERT_GT(limit, 0) << "every shipped vehicle has a reverse limit";
        float fastest = 0;
        for (float t = 0; t < 20; t += kStep) {
            engine->Frame(kStep);
            fastest = std::max(fastest, car->CurrentSpeed());
            ASSERT_EQ(car->CurrentGear(), -1) << "at " << t << " s";
        }
        EXPECT_LT(fastest, limit + 0.3f) << "fastest " << fastest * 3.6f << " km/h";
        EXPECT_EQ(car->VehicleDirection(), -1);
        EXPECT_GT(car->CurrentSpeed(), 3.0f) << "it does reverse";
        EXPECT_LT(car->transform().position().y, 2.0f) << "still on the pad";
    }
}

} // namespace
} // namespace tg::testing
