// The engine half of the car: pedals, engine speed following the driven wheels, fuel cut with
// backfires, turbo pressure and the boost reserve.

#include "damage/DamageableObject.h"
#include "engine/core/Time.h"
#include "engine/math/Curve.h"
#include "game/common/Extensions.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"

namespace tg {

void CarController::SetupEngine() {
    const size_t driven = DriveWheels.size();
    // A car with no driven wheel has nowhere to put torque; keep the whole figure rather than
    // dividing by zero.
    MaxMotorTorque = driven > 0 ? Engine.MaxMotorTorque / static_cast<float>(driven) : Engine.MaxMotorTorque;
    BoostAmount = Engine.BoostAmount;
}

float CarController::EngineHealth() const {
    const DamageableObject* part = EngineDamageableObject.Get();
    return part ? part->HealthPercent() : 1.0f;
}

bool CarController::InHandBrake() const {
    const ICarControl* control = CarControl();
    return control && control->HandBrake() && !BlockControl;
}

float CarController::HorizontalControl() const {
    const ICarControl* control = CarControl();
    if (!control || BlockControl) return 0;
    return ControlAxis(control->Horizontal());
}

float CarController::CurrentMotorTorque() const {
    float torque = Engine.MotorTorqueFromRpmCurve.Evaluate(EngineRPM * 0.001f);
    torque *= 1.0f + CurrentTurbo * Engine.TurboAdditionalTorque;
    if (InBoost) torque *= 1.0f + Engine.BoostAdditionalPower;
    return torque;
}

void CarController::PlayBackfireWithProbability() { PlayBackfireWithProbability(Engine.ProbabilityBackfire); }

void CarController::PlayBackfireWithProbability(float probability) {
    if (Random::Value() <= probability) SafeInvoke(BackFireAction);
}

void CarController::FixedUpdateEngine() {
    const float dt = Time::deltaTime();

    // 1. Pedals. An automatic box in reverse swaps them: the brake/reverse pedal drives.
    float throttle = 0;
    const ICarControl* control = CarControl();
    if (!control || BlockControl) {
        CurrentBrake = 0;
    } else if (Gearbox.AutomaticGearBox && CurrentGear() < 0) {
        throttle = ControlPedal(control->BrakeReverse());
        CurrentBrake = ControlPedal(control->Acceleration());
    } else {
        throttle = ControlPedal(control->Acceleration());
        CurrentBrake = ControlPedal(control->BrakeReverse());
    }
    // 2. A worn engine gives only part of the throttle.
    CurrentAcceleration = throttle * EngineHealth();

    // 3. A running fuel cut drops the revs towards the cut target and then ends.
    if (InCutOff) {
        if (CutOffTimer > 0) {
            CutOffTimer -= dt;
            EngineRPM = Mathf::Lerp(EngineRPM, Engine.TargetCutOffRPM, Engine.RPMEngineToRPMWheelsFast * dt);
        } else {
            InCutOff = false;
            EngineRPM = Engine.TargetCutOffRPM;
        }
    }

    // 4. Wheel speed of the driven wheels still attached.
    float wheelRpm = 0;
    int alive = 0;
    for (auto& w : DriveWheels) {
        if (const Wheel* wheel = w.Get(); wheel && wheel->enabled()) {
            wheelRpm += wheel->RPM();
            ++alive;
        }
    }
    wheelRpm = alive > 0 ? wheelRpm / static_cast<float>(alive) : MinRPM();

    // 5. Engine speed follows the wheels through the gear, or revs freely in neutral (and when
    //    the wheels turn against the gear).
    EngineLoad = 0;
    if (!InCutOff) {
        const int gear = CurrentGear();
        float target;
        if (wheelRpm * static_cast<float>(gear) > 0 || InHandBrake()) {
            const size_t index = static_cast<size_t>(CurrentGearIndex());
            const float ratio = index < AllGearsRatio.size() ? Mathf::Abs(AllGearsRatio[index]) : 0.0f;
            target = Mathf::Abs(wheelRpm) * ratio;
        } else {
            target = (EngineRPM + 1000.0f) * CurrentAcceleration;
        }
        TargetRPM = Mathf::Clamp(target, MinRPM(), MaxRPM());
        const float rate = (Mathf::Abs(CurrentAcceleration) > 0.1f && EngineRPM < TargetRPM)
                               ? Engine.RPMEngineToRPMWheelsFast
                               : Engine.RPMEngineToRPMWheelsSlow;
        EngineLoad = Mathf::Clamp(TargetRPM - EngineRPM, -300.0f, 300.0f) / 300.0f * CurrentAcceleration;
        EngineRPM = Mathf::Lerp(EngineRPM, TargetRPM, rate * dt);
    }

    // 6. Rev limiter.
    if (EngineRPM >= Engine.CutOffRPM) {
        PlayBackfireWithProbability();
        InCutOff = true;
        CutOffTimer = Engine.CutOffTime;
    }

    // 7. Turbo pressure follows the revs, and bleeds off during shifts and off throttle.
    if (Engine.EnableTurbo) {
        const float p = Engine.CutOffRPM > 0 ? Mathf::Clamp01(EngineRPM / Engine.CutOffRPM) : 0.0f;
        const float target = (InChangeGear() || CurrentAcceleration < 0.2f) ? 0.0f : p;
        const float rate = target > CurrentTurbo ? p * Engine.TurboIncreaseSpeed : Engine.TurboDecreaseSpeed;
        CurrentTurbo = Mathf::Lerp(CurrentTurbo, target, rate * dt);
    }

    // 8. Boost spends the reserve while pressed; it is never refilled during a drive.
    if (Engine.EnableBoost) {
        if (control && control->Boost() && BoostAmount > 0) {
            InBoost = !BlockControl;
            if (!BlockControl) BoostAmount = Mathf::Max(0.0f, BoostAmount - dt);
        } else {
            InBoost = false;
        }
    }
}

} // namespace tg
