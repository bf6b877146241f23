#pragma once
// A car's lamps: headlights on command, brake lamps while the car brakes, reversing lamps while a
// reverse gear is engaged, and the left, right and hazard signals, which blink. The lamps are the
// LightObjects below the car, sorted into one list per kind before the first frame. Every command
// is handed on down the AdditionalLighting chain, so a towed trailer's lamps follow the car's.
//
//   lighting->TurnsEnable(TurnsStates::Left);   // left lamps blink 0.5 s on, 0.5 s off
//   lighting->TurnsEnable(TurnsStates::Left);   // the same state again: the signal goes off

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "feedback/LightObject.h"
#include "vehicle/ITowLighting.h"

namespace tg {

class CarController;
class CarLighting;

// Turn-signal states. Requesting the state that is already on turns the signal off.
enum class TurnsStates { Off = 0, Left = 1, Right = 2, Alarm = 3 };

// What a designer sets on a CarLighting: content fills it, a clone copies it; live state
// stays in the component.
struct CarLightingSettings {
    float TurnsSwitchHalfRepeatTime = 0.5f;   // s, half a blink period
    Ref<CarLighting> AdditionalLighting;      // the towed trailer's lighting, or none
    bool MainLightsOnStart = false;           // headlights on from the start (night scenes)
};

class CarLighting : public Behaviour, public CarLightingSettings, public ITowLighting {
    TG_COMPONENT(CarLighting)
public:
    CarLighting() = default;
    // Clones copy the designer values only; lamps, car and events are found afresh.
    CarLighting(const CarLighting& o) : Behaviour(o), CarLightingSettings(o) {}

    // ---- live state ----
    std::vector<Ref<LightObject>> MainLights, LeftTurnLights, RightTurnLights, BrakeLights, ReverseLights;
    std::vector<Ref<LightObject>> ActiveTurns;   // the lamps blinking now
    bool InBrake = false;
    bool MainLightsIsOn = false;
    TurnsStates CurrentTurnsState = TurnsStates::Off;
    // A kind of lamp was switched (kind, on).
    Action<CarLightType, bool> OnSetActiveLight;

    CarController* _Car() const { return m_Car.Get(); }
    // Moves the lighting to another car: the old car's reversing lamps go off and its gear changes
    // are no longer followed.
    void SetCar(CarController* car);

    void SwitchMainLights();
    void TurnsEnable(TurnsStates state);
    void TurnsDisable();
    void SetActiveMainLights(bool value);
    void SetActiveBrake(bool value);
    void SetActiveReverse(bool value);
    void SwithOffAllLights() override;
    void OnChangeGear(int gear);

    // ---- towing (ITowLighting) ----
    // AdditionalLighting := `towed` when it is a CarLighting, else none.
    void SetTowedLighting(ITowLighting* towed) override;
    void ShareStateWithTowed() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    // This lighting and every one down the chain, each once (a chain that loops back is cut).
    std::vector<CarLighting*> Chain();
    void SetActive(CarLightType kind, bool value);
    void TurnsEnableHere(TurnsStates state);
    Coroutine Blink(TurnsStates state);

    Ref<CarController> m_Car;
    Subscription m_OnChangeGear;
    uint64_t m_BlinkHandle = 0;
};

} // namespace tg
