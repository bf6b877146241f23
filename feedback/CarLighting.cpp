/*
 * Switches a vehicle's lamps by kind and passes each switch along a chain of further CarLighting
 * objects linked through AdditionalLighting. Start sorts the child lamps into a list per kind;
 * from then on brake lamps follow the car's CurrentBrake in Update, reverse lamps follow its gear
 * event, and headlights and turn signals wait for calls. Each object in the chain keeps its own
 * remembered states and blink coroutine. SetTowedLighting has to make the link before
 * ShareStateWithTowed can bring the towed lamps up to date.
 */
#include "feedback/CarLighting.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "vehicle/CarController.h"

namespace tg {

TG_REGISTER_COMPONENT(CarLighting);

// ---- lifecycle -------------------------------------------------------------------------------

void CarLighting::Start() {
    for (LightObject* lamp : GetComponentsInChildren<LightObject>(true)) {
        switch (lamp->CarLightType) {
        case CarLightType::Main: MainLights.emplace_back(lamp); break;
        case CarLightType::Brake: BrakeLights.emplace_back(lamp); break;
        case CarLightType::TurnLeft: LeftTurnLights.emplace_back(lamp); break;
        case CarLightType::TurnRight: RightTurnLights.emplace_back(lamp); break;
        case CarLightType::Reverse: ReverseLights.emplace_back(lamp); break;
        }
    }
    SetCar(GetComponent<CarController>());
    for (auto* list : {&MainLights, &LeftTurnLights, &RightTurnLights, &BrakeLights, &ReverseLights})
        for (Ref<LightObject>& lamp : *list)
            if (lamp) lamp->TryInitSoftSwitch();
    if (MainLightsOnStart && !MainLights.empty()) {
        // Lit without a fade: a lamp that has not started yet lights at its own start, one that
        // has is switched now.
        MainLightsIsOn = true;
        for (Ref<LightObject>& lamp : MainLights) {
            if (!lamp) continue;
            lamp->EnableOnStart = true;
            if (lamp->Internal_Started()) lamp->Switch(true, true);
        }
        OnSetActiveLight.Invoke(CarLightType::Main, true);
    }
}

void CarLighting::SetCar(CarController* car) {
    if (m_Car.Get() == car) return;
    // The old car's gear events will no longer decide the reverse lamps, so they go off along the
    // chain now. Brake lamps need no such step, since Update compares them with the new car or
    // with none.
    if (m_Car.Get()) SetActiveReverse(false);
    m_Car = Ref<CarController>(car);
    m_OnChangeGear = car ? car->OnChangeGearAction.Subscribe([this](int gear) { OnChangeGear(gear); }) : Subscription();
}

// The gear handler captures this, so the subscription must not outlive the object.
void CarLighting::OnDestroy() { m_OnChangeGear.Reset(); }

void CarLighting::Update() {
    if (CarController* car = m_Car.Get()) {
        const bool braking = car->CurrentBrake > 0;
        // Acts on changes only: CurrentBrake values of 0, 0.3, 0.8 and 0 switch the lamps on once
        // and off once.
        if (braking != InBrake) {
            InBrake = braking;
            SetActiveBrake(braking);
        }
    } else if (InBrake) {
        InBrake = false;
        SetActiveBrake(false);
    }
}

// ---- switching kinds of lamps ------------------------------------------------------------------

std::vector<CarLighting*> CarLighting::Chain() {
    std::vector<CarLighting*> chain;
    // Begins with this object and stops at an empty link or one already listed, so a ring A to B
    // to A gives A, B instead of looping forever.
    for (CarLighting* l = this; l && std::find(chain.begin(), chain.end(), l) == chain.end(); l = l->AdditionalLighting.Get())
        chain.push_back(l);
    return chain;
}

// Handles Main, Brake and Reverse only: a turn kind would fall through to the reverse lamps. It
// leaves MainLightsIsOn and InBrake alone, so callers keep those in step themselves.
void CarLighting::SetActive(CarLightType kind, bool value) {
    for (CarLighting* l : Chain()) {
        std::vector<Ref<LightObject>>& lamps = kind == CarLightType::Main    ? l->MainLights
                                              : kind == CarLightType::Brake ? l->BrakeLights
                                                                            : l->ReverseLights;
        for (Ref<LightObject>& lamp : lamps)
            if (lamp) lamp->Switch(value, false);
        l->OnSetActiveLight.Invoke(kind, value);
    }
}

void CarLighting::SetActiveMainLights(bool value) { SetActive(CarLightType::Main, value); }
void CarLighting::SetActiveBrake(bool value) { SetActive(CarLightType::Brake, value); }
void CarLighting::SetActiveReverse(bool value) { SetActive(CarLightType::Reverse, value); }

void CarLighting::SwitchMainLights() {
    // Without headlamps of its own this object changes neither its flag nor the rest of the chain.
    if (MainLights.empty()) return;
    MainLightsIsOn = !MainLightsIsOn;
    SetActiveMainLights(MainLightsIsOn);
}

void CarLighting::SwithOffAllLights() {
    // The remembered states go off too, so the next headlight press lights the lamps again and a
    // brake held on still counts as a change.
    for (CarLighting* l : Chain()) {
        l->MainLightsIsOn = false;
        l->InBrake = false;
    }
    SetActiveMainLights(false);
    SetActiveBrake(false);
    SetActiveReverse(false);
    TurnsEnable(TurnsStates::Off);
}

// Gears of 0 and above switch the reverse lamps off.
void CarLighting::OnChangeGear(int gear) { SetActiveReverse(gear < 0); }

// ---- towing ------------------------------------------------------------------------------------

void CarLighting::SetTowedLighting(ITowLighting* towed) {
    // The cast gives null for a null argument or another kind of ITowLighting, which empties the
    // link. No lamp is switched here, so those already lit on the towed object stay lit.
    AdditionalLighting = Ref<CarLighting>(dynamic_cast<CarLighting*>(towed));
}

void CarLighting::ShareStateWithTowed() {
    // A trailer hitched while the car reverses up to it, brakes or signals would otherwise stay
    // dark until the next change of each lamp.
    CarLighting* towed = AdditionalLighting.Get();
    if (!towed || towed == this) return;
    towed->MainLightsIsOn = MainLightsIsOn;
    towed->SetActiveMainLights(MainLightsIsOn);
    // Only the lamps are switched, not towed->InBrake: with that flag set, a towed object without
    // a car would turn them off again in its next Update.
    towed->SetActiveBrake(InBrake);
    CarController* car = m_Car.Get();
    towed->SetActiveReverse(car && car->CurrentGear() < 0);
    // Saved first because TurnsEnable overwrites it. Asking for the running state directly would
    // act as a second press, stopping the car's signal while starting the trailer's; going through
    // Off restarts both together, so they blink in step.
    const TurnsStates turns = CurrentTurnsState;
    if (turns != TurnsStates::Off) {
        TurnsEnable(TurnsStates::Off);
        TurnsEnable(turns);
    }
}

// ---- turn signals ------------------------------------------------------------------------------

void CarLighting::TurnsEnable(TurnsStates state) {
    for (CarLighting* l : Chain()) l->TurnsEnableHere(state);
}

// Works as a toggle on this object alone: Off then Left starts the left lamps, Left again stops
// them, and Left then Right changes sides.
void CarLighting::TurnsEnableHere(TurnsStates state) {
    // Must come before ActiveTurns is cleared or refilled, as that list tells which lamps to put
    // out.
    TurnsDisable();
    if (CurrentTurnsState != state) {
        CurrentTurnsState = state;
        // Off blinks nothing: no continuation is needed for an empty set of lamps.
        ActiveTurns.clear();
        if (state != TurnsStates::Off) m_BlinkHandle = StartCoroutine(Blink(state));
        return;
    }
    // The alarm is reported as TurnRight, matching what Blink announces when it starts.
    if (state == TurnsStates::Left) OnSetActiveLight.Invoke(CarLightType::TurnLeft, false);
    else if (state == TurnsStates::Right || state == TurnsStates::Alarm) OnSetActiveLight.Invoke(CarLightType::TurnRight, false);
    CurrentTurnsState = TurnsStates::Off;
}

void CarLighting::TurnsDisable() {
    // A handle of 0 means no blink is running. The coroutine may be stopped in its lit half, hence
    // the switch-off below.
    if (m_BlinkHandle) StopCoroutine(m_BlinkHandle);
    m_BlinkHandle = 0;
    for (Ref<LightObject>& lamp : ActiveTurns)
        if (lamp) lamp->Switch(false, false);
}

Coroutine CarLighting::Blink(TurnsStates state) {
    // The lamps are kept in a member, not a local, so that TurnsDisable can reach them after
    // stopping this coroutine.
    ActiveTurns.clear();
    if (state == TurnsStates::Left) {
        ActiveTurns = LeftTurnLights;
        OnSetActiveLight.Invoke(CarLightType::TurnLeft, true);
    } else if (state == TurnsStates::Right) {
        ActiveTurns = RightTurnLights;
        OnSetActiveLight.Invoke(CarLightType::TurnRight, true);
    } else if (state == TurnsStates::Alarm) {
        ActiveTurns.insert(ActiveTurns.end(), LeftTurnLights.begin(), LeftTurnLights.end());
        ActiveTurns.insert(ActiveTurns.end(), RightTurnLights.begin(), RightTurnLights.end());
        OnSetActiveLight.Invoke(CarLightType::TurnRight, true);
    }
    // A zero half period would spin within one frame; each half lasts at least a frame.
    while (true) {
        // Lit half first, then dark: a half time of 0.5 gives a cycle of about one second. The
        // loop has no exit of its own and runs until TurnsDisable stops it.
        for (Ref<LightObject>& lamp : ActiveTurns)
            if (lamp) lamp->Switch(true, false);
        co_await WaitForSeconds(TurnsSwitchHalfRepeatTime);
        for (Ref<LightObject>& lamp : ActiveTurns)
            if (lamp) lamp->Switch(false, false);
        co_await WaitForSeconds(TurnsSwitchHalfRepeatTime);
    }
}

// Covers settings and callable methods only; the lamp lists are gathered in Start, and the lit
// states are left out.
void CarLighting::Reflect(Reflector& r) {
    r.Field("TurnsSwitchHalfRepeatTime", TurnsSwitchHalfRepeatTime);
    r.Field("AdditionalLighting", AdditionalLighting);
    r.Field("MainLightsOnStart", MainLightsOnStart);
    r.Method("SwitchMainLights", [this] { SwitchMainLights(); });
    r.Method("SwithOffAllLights", [this] { SwithOffAllLights(); });
}

} // namespace tg
