#pragma once
// The lamps of a vehicle as the hitch sees them: a car's lighting hands its commands on to the
// lighting of the trailer it tows. CarLighting implements it; vehicles reach it through
// GetComponent<ITowLighting>() without knowing the lamps themselves.

namespace tg {

class ITowLighting {
public:
    virtual ~ITowLighting() = default;
    // Every later command of these lamps goes to `towed` as well (null: to none).
    virtual void SetTowedLighting(ITowLighting* towed) = 0;
    // Headlights, brake and reversing lamps off, turn signals off.
    virtual void SwithOffAllLights() = 0;
    // The towed lamps show at once what these show now: headlights, brake, reverse, and a
    // blinking signal, restarted on both so that they blink together.
    virtual void ShareStateWithTowed() = 0;
};

} // namespace tg
