#pragma once
// What the player's controls ask of a car's lights: the headlight switch and the turn signals.
// The car's lighting component implements it; the user input finds it on the car and calls it
// from the light keys and the on-screen light buttons. A car without lights has none, and then
// those keys and buttons do nothing.

namespace tg {

// Turn-signal states. Requesting the state that is already on turns the signal off.
enum class TurnsStates { Off = 0, Left = 1, Right = 2, Alarm = 3 };

class ICarLighting {
public:
    virtual ~ICarLighting() = default;
    virtual void SwitchMainLights() = 0;           // headlights on or off
    virtual void TurnsEnable(TurnsStates state) = 0;
};

} // namespace tg
