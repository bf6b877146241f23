/*
 * Holds what computer drivers have in common between their own steering logic and the car. Start
 * lists the driver, takes the car's seat and copies the tuning; from then on the driver's steps
 * write control values that the car reads through ICarControl. Stuck recovery may overwrite those
 * values at the end of a step, and trigger events alone switch the boost. The counters gathered on
 * the way end up in SummaryJson.
 */
#include "ai/BaseAIControl.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/CarController.h"

namespace tg {

void RegisterAIRunReportSection();  // AIRunReport.cpp

namespace {
std::vector<Ref<BaseAIControl>>& Drivers() {
    static std::vector<Ref<BaseAIControl>> drivers;
    return drivers;
}
} // namespace

// Builds a new list on each call. The pointers are plain, so use them at once and don't keep them
// across the destruction of a driver.
std::vector<BaseAIControl*> BaseAIControl::LiveDrivers() {
    std::vector<BaseAIControl*> out;
    for (auto& d : Drivers())
        if (d) out.push_back(d.Get());
    return out;
}

// The flag keeps a driver from being listed twice when this is called again.
void BaseAIControl::RegisterDriver() {
    if (m_Registered) return;
    m_Registered = true;
    auto& drivers = Drivers();
    std::erase_if(drivers, [](const Ref<BaseAIControl>& d) { return !d; });
    drivers.emplace_back(this);
    RegisterAIRunReportSection();
}

// Without a CarController Car stays empty, and the car getters below answer zero or empty values
// instead of failing.
bool BaseAIControl::BindCar() {
    Car = Ref<CarController>(GetComponent<CarController>());
    if (!Car) return false;
    Car->Seat().Take(this, ControlClaim::Driver);
    return true;
}

// Copies the record, so changing a driver's tuning at run time leaves the shared asset alone.
void BaseAIControl::LoadBaseConfig() {
    if (AIConfigAsset) {
        BaseAIConfig = AIConfigAsset->AIConfig;
    } else {
        Debug::LogError("AIConfig not found");
        // The tg:: prefix is needed because the member of the same name hides the type.
        BaseAIConfig = tg::BaseAIConfig{};
    }
}

void BaseAIControl::Start() {
    RegisterDriver();
    BindCar();
    LoadBaseConfig();
}

float BaseAIControl::CarSpeed() const { return Car ? Car->CurrentSpeed() : 0.0f; }
Bounds BaseAIControl::CarBounds() const { return Car ? Car->Bounds() : tg::Bounds{}; }
float BaseAIControl::CarMaxSteerAngle() const { return Car ? Car->Steer.MaxSteerAngle : 0.0f; }
Vector3 BaseAIControl::CarVelocity() const {
    Rigidbody* rb = Car ? Car->RB() : nullptr;
    return rb ? rb->velocity() : Vector3::Zero();
}
void BaseAIControl::ResetCar() {
    if (Car) Car->ResetVehicle();
}

// Must come after the driver has set its pedals and steering: it judges that demand and may
// replace it. While nothing is wrong, or the wait is still running, the driver's values stand.
void BaseAIControl::RunStuckRecovery(float reverseDemand) {
    switch (m_Stuck.Step(Vertical(), CarSpeed(), Time::fixedDeltaTime(), Time::time(), BaseAIConfig)) {
        case StuckRecovery::Action::None:
        case StuckRecovery::Action::Waiting:
            break;
        case StuckRecovery::Action::StartReversal:
            // Steering is mirrored once, here. A demand of −1 gives Acceleration 0 and
            // BrakeReverse 1.
            SetHorizontal(-Horizontal());
            SetVertical(reverseDemand);
            ++m_Stats.Reversals;
            break;
        case StuckRecovery::Action::ResetCar:
            SetHorizontal(0);
            SetVertical(0);
            ResetCar();
            ++m_Stats.Resets;
            break;
    }
}

// Only advances the recovery's timing; the controls set when the reversal began stay in force
// because nothing here writes them.
void BaseAIControl::RunReversing() { m_Stuck.StepReversing(Time::fixedDeltaTime(), Time::time(), BaseAIConfig); }

// Null means the car has left its zone. Going straight from one zone to another first drops the
// old boost, then draws afresh.
void BaseAIControl::SetActiveTrigger(AITrigger* trigger) {
    // Only a zone that could grant boost takes it away when the car moves on; a zero-chance zone
    // never touches the boost.
    if (ActiveTrigger && m_Boost && ActiveTrigger->BoostProbability > 0) m_Boost = false;
    ActiveTrigger = Ref<AITrigger>(trigger);
    if (trigger && trigger->BoostProbability > 0) {
        // A probability of 1 must always grant, although the draw may return exactly 1.
        const float r = Random::Value();
        // With a probability of 0.25 a draw of 0.1 grants the boost and 0.6 does not.
        if (r < trigger->BoostProbability || trigger->BoostProbability >= 1.0f) m_Boost = true;
    }
}

// Entering the current zone again is ignored, so several contacts with it cannot draw repeatedly.
void BaseAIControl::OnTriggerEnter(Collider& other) {
    AITrigger* trigger = other.gameObject().GetComponent<AITrigger>();
    if (trigger && trigger != ActiveTrigger.Get()) SetActiveTrigger(trigger);
}

// When zones overlap, leaving the earlier one after entering a later one changes nothing, as only
// the current zone counts.
void BaseAIControl::OnTriggerExit(Collider& other) {
    if (ActiveTrigger && &other.gameObject() == &ActiveTrigger->gameObject()) SetActiveTrigger(nullptr);
}

void BaseAIControl::Reflect(Reflector& r) { r.Field("AIConfigAsset", AIConfigAsset); }

std::string BaseAIControl::SummaryNumber(float v, int decimals) {
    // printf would write "nan" or "inf", which JSON does not allow.
    if (!std::isfinite(v)) return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// DriverKind goes in unescaped, so an override must return text without quotes or backslashes.
std::string BaseAIControl::SummaryJson() const {
    // Built piece by piece: a name of any length, or a figure that is not a number, must never
    // make the section stop being JSON.
    return "{\"name\": " + JsonQuote(gameObject().Name()) + ", \"driver\": \"" + DriverKind() + "\", \"progress_m\": " +
           SummaryNumber(m_Stats.ProgressMeters, 1) + ", \"resets\": " + std::to_string(m_Stats.Resets) +
           ", \"reversals\": " + std::to_string(m_Stats.Reversals) + ", \"max_off_path_m\": " + SummaryNumber(m_Stats.MaxOffPathMeters, 2) +
           "}";
}

} // namespace tg
