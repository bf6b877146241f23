#include "flow/VehicleRating.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/GameController.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"

namespace tg {

namespace {

constexpr float k100 = 100 / 3.6f;        // m/s
constexpr float kGainSpeed = 150 / 3.6f;  // m/s, the boost and turbo run

int Scale(float value, float zeroAt, float hundredAt) {
    const float t = (value - zeroAt) / (hundredAt - zeroAt);
    return static_cast<int>(std::lround(std::clamp(t, 0.0f, 1.0f) * 100.0f));
}

struct Run {
    Engine& engine;
    float frameDt;
    PlainCarControl control;
    CarController* car = nullptr;

    // Runs frames until `done` or `maxSeconds` of game time; returns the game seconds taken.
    float Until(const std::function<bool()>& done, float maxSeconds) {
        float t = 0;
        while (t < maxSeconds && !done()) {
            engine.Frame(frameDt);
            t += frameDt;
        }
        return t;
    }
};

// A fresh flat pad with the template in the scene car's place, at rest, driven by `run.control`.
bool Prepare(Run& run, const GameObject& original, std::string& error) {
    GameController::SetPlayerControlOverride(&run.control);
    if (!SceneManager::LoadSceneNow("samples/flat_pad", &error)) return false;
    run.engine.Frame(run.frameDt);
    GameController* gc = GameController::Instance();
    CarController* sceneCar = gc ? gc->PlayerCar1.Get() : nullptr;
    GameController::SetPlayerControlOverride(nullptr);
    if (!sceneCar) {
        error = "samples/flat_pad has no player car";
        return false;
    }
    const Vector3 at = sceneCar->transform().position();
    const Quaternion rot = sceneCar->transform().rotation();
    sceneCar->gameObject().SetActive(false);
    GameObject* go = Instantiate(original, at, rot);
    run.car = go ? go->GetComponent<CarController>() : nullptr;
    if (!run.car) {
        error = "vehicle \"" + original.Name() + "\" has no CarController on its root";
        return false;
    }
    run.car->SetCarControl(&run.control);
    run.control = {};
    run.Until([] { return false; }, 1.0f);   // settle on the springs
    return true;
}

// Seconds from rest to `speed` (m/s) flat out (60 s at most).
float FromRest(Run& run, float speed, bool boost) {
    run.control.acceleration = 1;
    run.control.boost = boost;
    return run.Until([&] { return run.car->CurrentSpeed() >= speed; }, 60);
}

} // namespace

bool MeasureVehicle(Engine& engine, const GameObject& original, float frameDt, VehicleFigures& out, std::string& error) {
    out = {};
    Run run{engine, frameDt, PlainCarControl{}, nullptr};
    if (!Prepare(run, original, error)) return false;
    const bool turbo = run.car->Engine.EnableTurbo, boost = run.car->Engine.EnableBoost;
    const float z0 = run.car->transform().position().z;
    out.zeroTo100 = FromRest(run, k100, false);
    // Flat out until the speed stops rising (less than 0.5 km/h in 5 s) or the pad runs out.
    float last = 0;
    for (int i = 0; i < 40; ++i) {
        run.Until([] { return false; }, 5);
        const float v = run.car->CurrentSpeed();
        if (v - last < 0.5f / 3.6f || run.car->transform().position().z - z0 > 4800) break;
        last = v;
    }
    out.topSpeedKmh = run.car->CurrentSpeed() * 3.6f;
    // Down to 100 km/h gently, then a full stop.
    run.control.acceleration = 0;
    run.control.brakeReverse = 0.3f;
    run.Until([&] { return run.car->CurrentSpeed() <= k100; }, 60);
    run.control.brakeReverse = 1;
    const Vector3 from = run.car->transform().position();
    run.Until([&] { return run.car->CurrentSpeed() < 0.05f || run.car->CurrentGear() < 0; }, 20);
    out.stop100 = Vector3::Distance(from, run.car->transform().position());

    if (turbo || boost) {
        // To 150 km/h with everything (turbo as built, boost held) against neither: far enough
        // that a car whose launch is held back by its tyres still shows what the extra power does.
        if (!Prepare(run, original, error)) return false;
        const float best = FromRest(run, kGainSpeed, boost);
        if (!Prepare(run, original, error)) return false;
        run.car->Engine.EnableTurbo = false;
        run.car->Engine.EnableBoost = false;
        const float plain = FromRest(run, kGainSpeed, false);
        out.boostGain = best > 0 ? std::max(0.0f, plain / best - 1) : 0;
    }
    return true;
}

VehicleRatings RateFigures(const VehicleFigures& f) {
    VehicleRatings r;
    r.speed = Scale(f.topSpeedKmh, 100, 320);
    r.engine = Scale(f.zeroTo100, 16, 4);
    r.brake = Scale(f.stop100, 60, 30);
    r.nitro = Scale(f.boostGain, 0, 0.2f);
    return r;
}

} // namespace tg
