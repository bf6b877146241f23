// Acceptance of the shipping cars on the sample scenes the game ships (flat_pad, skid_pad, slope):
// straight-line figures against the bounds their designer values allow, the skid-pad speed
// against the tyres' sideways peak, no rollover at full lock, and the handbrake on a 10° ramp.
// docs/vehicles.md explains each bound and lists the measured figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "VehicleFixture.h"
#include "game/GameController.h"

namespace tg::testing {
namespace {

constexpr float kG = 9.81f;
constexpr float k100 = 100 / 3.6f;  // m/s

const char* const kCars[] = {"cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup"};

// What a car's designer values allow, worked out from the values themselves (docs/vehicles.md).
struct Bounds {
    float peakPower = 0;      // W, the engine's best below the fuel cut
    float peakPowerRpm = 0;
    float tractionAccel = 0;  // m/s², the driven axle's load × tyre peak, with load transfer
    float zeroTo100 = 0;      // s, loss-free: traction-limited, then power-limited
    float stop100 = 0;        // m, tyre peak or brake torque, whichever is lower, helped by drag
    float resistance = 0;     // N per m/s: body drag + wheel spin damping
    // The fastest gear: in each gear the speed where the drive force meets the resistance, or where
    // the engine reaches the fuel cut if that comes first.
    float top = 0;            // m/s
    int topGear = 0;
    bool gearLimited = false; // the fuel cut, not the resistance, sets the top speed
    float skidPad = 0;        // m/s on a 50 m circle: sqrt(sideways peak × g × r)
};

Bounds WorkOut(CarController* car, float circleRadius = 50) {
    Bounds b;
    const EngineConfig& e = car->Engine;
    const float m = car->RB()->mass();
    const Vector3 com = car->COM->localPosition();
    float front = -1e9f, rear = 1e9f, driveFront = 0, driveRear = 0, brakeTorque = 0, groundY = 0, sidePeak = 1e9f,
          fwdPeak = 1e9f, damping = 0;
    float r = 0;
    for (auto& w : car->Wheels) {
        WheelCollider* wc = w->WheelCollider();
        const float z = car->transform().InverseTransformPoint(w->transform().position()).z;
        front = std::max(front, z);
        rear = std::min(rear, z);
        if (w->DriveWheel) (z > com.z ? driveFront : driveRear) += 1;
        brakeTorque += w->MaxBrakeTorque / wc->radius;  // N at the contact
        groundY += w->HitPoint().y / car->Wheels.size();
        sidePeak = std::min(sidePeak, wc->sidewaysFriction.extremumValue * wc->sidewaysFriction.stiffness);
        fwdPeak = std::min(fwdPeak, wc->forwardFriction.extremumValue * wc->forwardFriction.stiffness);
        damping += wc->wheelDampingRate / (wc->radius * wc->radius);
        if (w->DriveWheel) r = wc->radius;
    }
    const float L = front - rear, a = front - com.z, bRear = com.z - rear;
    const float h = car->transform().TransformPoint(com).y - groundY;
    if (driveFront > 0 && driveRear > 0) b.tractionAccel = fwdPeak * kG;
    else if (driveFront > 0) b.tractionAccel = fwdPeak * kG * bRear / (L + fwdPeak * h);
    else b.tractionAccel = fwdPeak * kG * a / (L - fwdPeak * h);

    auto torqueAt = [&](float rpm) {
        const float turbo = e.EnableTurbo ? 1 + Mathf::Clamp01(rpm / e.CutOffRPM) * e.TurboAdditionalTorque : 1;
        return e.MotorTorqueFromRpmCurve.Evaluate(rpm * 0.001f) * e.MaxMotorTorque * turbo;
    };
    for (float rpm = e.MinRPM; rpm <= e.CutOffRPM; rpm += 10) {
        const float p = torqueAt(rpm) * rpm * Mathf::PI / 30;
        if (p > b.peakPower) { b.peakPower = p; b.peakPowerRpm = rpm; }
    }
    // First gear's torque at the wheels also caps the launch.
    const float first = car->Gearbox.GearsRatio.front() * car->Gearbox.MainRatio;
    float maxTorque = 0;
    for (float rpm = e.MinRPM; rpm <= e.CutOffRPM; rpm += 10) maxTorque = std::max(maxTorque, torqueAt(rpm));
    const float launch = std::min(b.tractionAccel, maxTorque * first / r / m);
    for (float v = 0, t = 0; v < k100; t += 0.001f) {
        v += std::min(launch, b.peakPower / (m * std::max(v, 0.1f))) * 0.001f;
        b.zeroTo100 = t;
    }
    b.resistance = m * car->RB()->drag() + damping;
    const float brakeAccel = std::min(fwdPeak * kG, brakeTorque / m);
    for (float v = k100; v > 0;) {
        const float dec = brakeAccel + b.resistance * v / m;
        b.stop100 += v * 0.001f;
        v -= dec * 0.001f;
    }
    for (size_t g = 0; g < car->Gearbox.GearsRatio.size(); ++g) {
        const float k = car->Gearbox.GearsRatio[g] * car->Gearbox.MainRatio;
        const float rpmPerMs = k * 60 / (2 * Mathf::PI * r);  // engine rpm per m/s
        float v = e.CutOffRPM / rpmPerMs;
        bool cut = true;
        for (float u = 1; u < v; u += 0.01f)
            if (torqueAt(u * rpmPerMs) * k / r <= b.resistance * u) { v = u; cut = false; break; }
        if (v > b.top) { b.top = v; b.topGear = static_cast<int>(g) + 1; b.gearLimited = cut; }
    }
    b.skidPad = std::sqrt(sidePeak * kG * circleRadius);
    return b;
}

class Samples : public DrivingWorld {
protected:
    void TearDown() override {
        GameController::SetPlayerControlOverride(nullptr);
        DrivingWorld::TearDown();
        Resources::UnloadAll();
    }
    // Loads a sample scene and returns its player car, driven by `control`. Another car template
    // takes the player car's place: built where it stands, the scene's own car put away.
    // With `spot`, a fresh car of the template is built at that scene object instead.
    CarController* Load(const std::string& scene, const std::string& carTemplate = "cars/hatchback",
                        const std::string& spot = "") {
        GameController::SetPlayerControlOverride(&control);
        std::string error;
        EXPECT_TRUE(SceneManager::LoadSceneNow("samples/" + scene, &error)) << error;
        engine->Frame(kStep);
        GameController* gc = GameController::Instance();
        CarController* car = gc ? gc->PlayerCar1.Get() : nullptr;
        EXPECT_NE(car, nullptr);
        if (!car || (carTemplate == "cars/hatchback" && spot.empty())) return car;
        Transform* place = &car->transform();
        if (!spot.empty()) {
            GameObject* s = GameObject::Find(spot);
            EXPECT_NE(s, nullptr) << spot;
            if (s) place = &s->transform();
        }
        const Vector3 at = place->position();
        const Quaternion rot = place->rotation();
        GameController::SetPlayerControlOverride(nullptr);
        car->gameObject().SetActive(false);
        GameObject* go = Instantiate(*Resources::LoadTemplate(carTemplate), at, rot);
        CarController* other = go ? go->GetComponent<CarController>() : nullptr;
        if (other) other->SetCarControl(&control);
        return other;
    }
    static float Tilt(CarController* car) { return Vector3::Angle(car->transform().up(), Vector3::Up()); }
    // Throttle or brake towards a speed, m/s.
    void HoldSpeed(CarController* car, float target) {
        const float err = target - car->CurrentSpeed();
        control.acceleration = Mathf::Clamp01(0.3f + err * 0.5f);
        control.brakeReverse = err < -1.5f ? Mathf::Clamp01(-err * 0.2f) : 0.0f;
        if (control.brakeReverse > 0) control.acceleration = 0;
    }
};

TEST_F(Samples, FlatPadStraightLineFiguresMatchWhatEachCarsValuesAllow) {
    for (const char* name : kCars) {
        SCOPED_TRACE(name);
        CarController* car = Load("flat_pad", name);
        ASSERT_NE(car, nullptr);
        control = {};
        Simulate(1);
        const Bounds b = WorkOut(car);
        const float z0 = car->transform().position().z;
        control.acceleration = 1;
        const float t100 = RunUntil([&] { return car->CurrentSpeed() >= k100; }, 40);
        // Flat out until the speed stops rising (less than 0.5 km/h in 5 s) or the pad runs out.
        float top = 0, last = 0;
        for (int i = 0; i < 40; ++i) {
            Simulate(5);
            top = car->CurrentSpeed();
            if (top - last < 0.5f / 3.6f || car->transform().position().z - z0 > 4800) break;
            last = top;
        }
        const int topGear = car->CurrentGear();
        const float topRpm = car->EngineRPM;
        control.acceleration = 0;
        control.brakeReverse = 0.3f;
        RunUntil([&] { return car->CurrentSpeed() <= k100; }, 60);
        control.brakeReverse = 1;
        const Vector3 from = car->transform().position();
        // Until it stands, or until the box has put it in reverse (the brake pedal drives a car
        // backwards from a standstill).
        RunUntil([&] { return car->CurrentSpeed() < 0.05f || car->CurrentGear() < 0; }, 20);
        const float stop = Vector3::Distance(from, car->transform().position());
        EXPECT_LT(car->CurrentSpeed(), 1.0f);  // the box only changes direction below 1 m/s
        std::printf("[%s] peak %.1f kW @ %.0f rpm, traction %.2f m/s²; 0-100 %.2f s (bound %.2f, x%.2f); "
                    "100-0 %.1f m (bound %.1f); top %.1f km/h in %d at %.0f rpm (bound %.1f in %d, %s); "
                    "covered %.0f m\n",
                    car->VehicleName.c_str(), b.peakPower / 1000, b.peakPowerRpm, b.tractionAccel, t100, b.zeroTo100,
                    t100 / b.zeroTo100, stop, b.stop100, top * 3.6f, topGear, topRpm, b.top * 3.6f, b.topGear,
                    b.gearLimited ? "fuel cut" : "resistance", from.z - z0);
        EXPECT_GT(t100, b.zeroTo100);
        EXPECT_LT(t100, 1.6f * b.zeroTo100);
        EXPECT_GE(stop, b.stop100 * 0.97f);
        EXPECT_GT(stop, 35);
        EXPECT_LT(stop, 50);
        EXPECT_NEAR(top, b.top, 0.04f * b.top);
        EXPECT_EQ(topGear, b.topGear);
    }
}

// One physics step of the car on the circle.
struct CircleSample {
    float speed;     // m/s
    float radius;    // m from the circle's centre
    Vector3 flatV;   // horizontal velocity, m/s
};

// Driving the circle for the whole last second: within 1 m of it, and on a path as curved as the
// circle (the mean sideways acceleration within 2 % of v²/R). A car crossing the line on its way
// back from running wide is within 1 m too, but drives a wider curve than the circle's.
bool OnTheCircle(const std::vector<CircleSample>& window, float R, float step) {
    if (window.size() < 2) return false;
    float accel = 0, needed = 0;
    for (size_t i = 1; i < window.size(); ++i) {
        if (std::fabs(window[i].radius - R) >= 1) return false;
        accel += (window[i].flatV - window[i - 1].flatV).Magnitude() / step;
        needed += window[i].speed * window[i].speed / R;
    }
    return std::fabs(accel - needed) < 0.02f * needed;
}

TEST_F(Samples, SkidPadHoldsTheCircleUpToTheSpeedItsSidewaysPeakAllows) {
    constexpr float R = 50, lane = 3;  // the circle and its marked lane, m
    for (const char* name : kCars) {
        SCOPED_TRACE(name);
        CarController* car = Load("skid_pad", name);
        ASSERT_NE(car, nullptr);
        control = {};
        Simulate(1);
        const Bounds b = WorkOut(car, R);
        const SteerConfig& st = car->Steer;
        float wheelbase = 0;
        for (auto& w : car->Wheels) wheelbase = std::max(wheelbase, 2 * std::fabs(w->LocalPositionOnAwake().z));
        // A driver for the circle: pure pursuit of a point 12 m ahead on it, an integral on the radius
        // error, and the drift assist's counter-steer taken out of the request so the wheels end up
        // where the driver wants them; the target speed creeps up until the car leaves the lane.
        const float lookahead = 12;
        float target = 12, integral = 0, held = 0, t = 0;
        std::vector<CircleSample> window;  // the last second
        bool left = false;
        while (t < 300 && !left) {
            const Vector3 p = car->transform().position();
            const float radius = std::sqrt(p.x * p.x + p.z * p.z);
            const float theta = std::atan2(p.z, p.x) + lookahead / R;
            const Vector3 aim{R * std::cos(theta) - p.x, 0, R * std::sin(theta) - p.z};
            Vector3 fwd = car->transform().forward();
            fwd.y = 0;
            const float alpha = Vector3::SignedAngle(fwd, aim, Vector3::Up()) * Mathf::Deg2Rad;
            integral += (radius - R) * kStep;
            float steer = std::atan(2 * wheelbase * std::sin(alpha) / lookahead) * Mathf::Rad2Deg - 0.4f * integral;
            const float counter =
                Mathf::Clamp(car->VelocityAngle() * st.HelpDriftIntensity, -st.MaxSteerAngle, st.MaxSteerAngle);
            const float limit = car->VehicleDirection() > 0 && st.EnableSteerLimit
                                    ? st.SteerLimitCurve.Evaluate(car->CurrentSpeed())
                                    : 1;
            control.horizontal = Mathf::Clamp((steer - counter) / (st.MaxSteerAngle * limit), -1.0f, 1.0f);
            HoldSpeed(car, target);
            engine->Frame(kStep);
            t += kStep;
            const Vector3 v = car->GetComponent<Rigidbody>()->velocity();
            window.push_back({car->CurrentSpeed(), radius, Vector3(v.x, 0, v.z)});
            if (window.size() > 51) window.erase(window.begin());
            // 0.05 m/s²: slow enough to stay near steady state, up to 10 % past the prediction.
            if (t > 20) target = std::min(target + 0.05f * kStep, 1.1f * b.skidPad);
            if (t > 10 && std::fabs(radius - R) > lane) left = true;
            else if (t > 10 && window.size() > 50 && OnTheCircle(window, R, kStep)) {
                float mean = 0;
                for (const CircleSample& c : window) mean += c.speed / window.size();
                held = std::max(held, mean);
            }
        }
        std::printf("[%s] skid pad: held %.2f m/s (%.1f km/h), sideways peak predicts %.2f m/s (x%.3f), "
                    "left the lane: %s after %.0f s\n",
                    car->VehicleName.c_str(), held, held * 3.6f, b.skidPad, held / b.skidPad, left ? "yes" : "no", t);
        EXPECT_GT(held, 0.95f * b.skidPad);
        EXPECT_LT(held, 1.05f * b.skidPad);
    }
}

TEST_F(Samples, FullLockBelow60NeverRollsACarOver) {
    for (const char* name : kCars)
        for (float kmh : {20.0f, 35.0f, 50.0f, 59.0f})
            for (bool throttle : {true, false}) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(static_cast<int>(kmh)) + " km/h, " +
                             (throttle ? "holding speed" : "lifting off"));
                CarController* car = Load("flat_pad", name);
                ASSERT_NE(car, nullptr);
                control = {};
                Simulate(1);
                const float v = kmh / 3.6f;
                float t = 0;
                while (t < 20 && car->CurrentSpeed() < v - 0.3f) {
                    HoldSpeed(car, v);
                    engine->Frame(kStep);
                    t += kStep;
                }
                float worst = 0;
                control.horizontal = 1;
                for (int i = 0; i < 300; ++i) {
                    if (throttle) HoldSpeed(car, v);
                    else control.acceleration = control.brakeReverse = 0;
                    engine->Frame(kStep);
                    worst = std::max(worst, Tilt(car));
                }
                std::printf("[%s] full lock at %.0f km/h %s: worst tilt %.1f deg\n", car->VehicleName.c_str(), kmh,
                            throttle ? "on the throttle" : "lifting", worst);
                EXPECT_LT(worst, 12) << "the body should roll a few degrees and the tyres slide long before it tips";
                control = {};
                Simulate(4);
                EXPECT_LT(Tilt(car), 3);
                int grounded = 0;
                for (auto& w : car->Wheels) grounded += w->IsGrounded();
                EXPECT_EQ(grounded, 4);
            }
}

TEST_F(Samples, HandbrakeHoldsEachCarOnTheTenDegreeRamp) {
    for (const char* name : kCars) {
        SCOPED_TRACE(name);
        CarController* car = Load("slope", name, "ParkSpot_10");
        ASSERT_NE(car, nullptr);
        control = {};
        control.handBrake = true;
        Simulate(3);  // dropped from half a metre: let it settle on its springs
        ASSERT_TRUE(car->VehicleIsGrounded());
        const Vector3 parked = car->transform().position();
        Simulate(30);
        const float creep = Vector3::Distance(parked, car->transform().position());
        std::printf("[%s] on the 10 degree ramp: crept %.2f mm in 30 s\n", car->VehicleName.c_str(), creep * 1000);
        EXPECT_LT(creep, 0.05f);
        EXPECT_NEAR(Vector3::Angle(car->transform().forward(), Quaternion::Euler(-10, 0, 0) * Vector3::Forward()), 0, 2)
            << "parked straight up the ramp";
    }
}

} // namespace
} // namespace tg::testing
