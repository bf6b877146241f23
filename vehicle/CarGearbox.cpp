// The gearbox half of the car: motor torque on the driven wheels through the current gear, the
// drive cut during shifts, the overspeed limit, and automatic shifting.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/Extensions.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"

namespace tg {

void CarController::SetupGearbox() {
    // A box needs at least one forward gear, and every ratio must be a positive number: anything
    // else would leave the car in a gear that does not exist. The standard box stands in.
    bool usable = !Gearbox.GearsRatio.empty() && Gearbox.GearsRatio.size() <= kMaxForwardGears;
    for (float r : Gearbox.GearsRatio) usable = usable && std::isfinite(r) && r > 0;
    if (!usable) {
        Debug::LogError("[{0}] Gearbox.GearsRatio needs 1 to {1} forward gears, each a positive ratio; the standard {2}-speed box is used",
                        gameObject().Name(), static_cast<int>(kMaxForwardGears), static_cast<int>(GearboxConfig{}.GearsRatio.size()));
        Gearbox.GearsRatio = GearboxConfig{}.GearsRatio;
    }
    AllGearsRatio.clear();
    AllGearsRatio.push_back(-(Gearbox.ReversGearRatio * Gearbox.MainRatio));
    AllGearsRatio.push_back(0.0f);
    for (float ratio : Gearbox.GearsRatio) AllGearsRatio.push_back(ratio * Gearbox.MainRatio);

    DriveWheels.clear();
    for (auto& w : Wheels)
        if (Wheel* wheel = w.Get(); wheel && wheel->DriveWheel) DriveWheels.push_back(w);
}

void CarController::SetCurrentGear(int gear) {
    // Reverse, neutral and the forward gears the box has: AllGearsRatio holds exactly these.
    gear = std::clamp(gear, -1, std::max(0, static_cast<int>(AllGearsRatio.size()) - 2));
    if (gear == _CurrentGear) return;
    _CurrentGear = gear;
    SafeInvoke(OnChangeGearAction, gear);
}

void CarController::NextGear() {
    const int topGear = static_cast<int>(Gearbox.GearsRatio.size());
    if (InChangeGear() || CurrentGear() >= topGear) return;
    SetCurrentGear(CurrentGear() + 1);
    ChangeGearTimer = Gearbox.ChangeUpGearTime;
    PlayBackfireWithProbability();
}

void CarController::PrevGear() {
    if (InChangeGear() || CurrentGear() <= -1) return;
    SetCurrentGear(CurrentGear() - 1);
    ChangeGearTimer = Gearbox.ChangeDownGearTime;
}

float CarController::ReverseDriveShare() const {
    const float limit = Gearbox.MaxReverseSpeed;
    const Rigidbody* rb = RB();
    if (!(limit > 0) || !rb) return 1.0f;
    // Backwards speed along the car's own axis, so a slide or a spin does not count.
    const float backwards = -Vector3::Dot(rb->velocity(), transform().forward());
    constexpr float kFade = 1.5f;
    return Mathf::Clamp01((limit - backwards) / kFade);
}

void CarController::FixedUpdateTransmition() {
    const float dt = Time::deltaTime();
    const size_t index = static_cast<size_t>(CurrentGearIndex());
    const float k = index < AllGearsRatio.size() ? AllGearsRatio[index] : 0.0f;

    // 1. Drive torque.
    if (Mathf::Approximately(CurrentAcceleration, 0.0f)) {
        for (auto& w : DriveWheels)
            if (Wheel* wheel = w.Get()) wheel->SetMotorTorque(0, false);
    } else {
        float torque = ChangeGearTimer > 0 ? 0.0f : CurrentAcceleration * CurrentMotorTorque() * MaxMotorTorque * k;
        if (CurrentGear() < 0) torque *= ReverseDriveShare();
        // e: the wheel speed that matches the engine in this gear (signed); m: a fixed 400 rpm of
        // engine-side slack. A wheel spun past |e| + m in the driven direction gets a torque that
        // opposes it and grows with the overspeed, so wheelspin cannot run away from the engine.
        const float e = k != 0 ? EngineRPM / k : 0.0f;
        const float m = k != 0 ? Mathf::Abs(400.0f / k) : 0.0f;
        for (auto& w : DriveWheels) {
            Wheel* wheel = w.Get();
            if (!wheel) continue;
            float wheelTorque = torque;
            const float rpm = wheel->RPM();
            if (e != 0 && Mathf::Sign(e * rpm) > 0) {
                const float r = Mathf::Abs(rpm) / (m + Mathf::Abs(e));
                if (r >= 1) wheelTorque = torque * (1.0f - r);
            }
            wheel->SetMotorTorque(wheelTorque, false);
        }
    }

    // 2. The shift runs down in physics steps.
    if (ChangeGearTimer > 0) ChangeGearTimer -= dt;
    // 3. Nothing more while shifting, or with a manual box.
    if (ChangeGearTimer > 0 || !Gearbox.AutomaticGearBox) return;

    // 4. What the driven wheels say.
    bool slipping = false;
    bool grounded = false;
    float rpmSum = 0;
    for (auto& w : DriveWheels) {
        const Wheel* wheel = w.Get();
        if (!wheel) continue;
        slipping = slipping || wheel->CurrentForwardSlip() > Gearbox.MaxForwardSlipToBlockChangeGear;
        grounded = grounded || wheel->IsGrounded();
        rpmSum += wheel->RPM();
    }
    const int dir = rpmSum >= 0 ? 1 : -1;
    const int topGear = static_cast<int>(Gearbox.GearsRatio.size());
    const int gear = CurrentGear();

    // 5. Upshift at the shift speed, with grip.
    if (grounded && !slipping && EngineRPM > Engine.RPMToNextGear && gear >= 0 && gear < topGear) {
        NextGear();
    } else if (gear >= 1 && (gear > 1 || EngineRPM + 10 <= MinRPM())) {
        // 6. Downshift when the next lower gear would still stay below the shift speed.
        const size_t at = static_cast<size_t>(gear + 1);
        const float current = at < AllGearsRatio.size() ? AllGearsRatio[at] : 0.0f;
        const float lower = AllGearsRatio[at - 1];
        const float predicted = (current != 0 ? EngineRPM / current * lower : 0.0f) + Engine.RPMToPrevGearDiff;
        if (Engine.RPMToNextGear > predicted) PrevGear();
    }

    // 7. Start and direction: set the gear at once, without a shift time or backfire.
    const int g = CurrentGear();
    if (g == 0) {
        if (CurrentBrake > 0) {
            SetCurrentGear(-1);
            return;
        }
        if (CurrentAcceleration > 0) {
            SetCurrentGear(1);
            return;
        }
    }
    const bool skipStandstill = g < 0 && dir == 1;
    if (!skipStandstill && VehicleDirection() != 0) return;
    if (Mathf::Approximately(CurrentAcceleration, 0.0f)) SetCurrentGear(0);
}

} // namespace tg
