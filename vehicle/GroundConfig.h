#pragma once
// A ground surface: how wheels grip on it and which sounds and particles it gives them. Surfaces
// are settings assets (content/resources/ground/asphalt.json, {"type": "GroundConfig", "fields":
// {...}}) referenced as "asset:ground/asphalt", or made in code. Identity matters: a wheel only
// re-applies a surface when the reference changes, so two road pieces sharing the asphalt asset
// cost nothing when a car rolls from one to the other.

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "engine/core/Object.h"

namespace tg {

class ParticleSystem;

class GroundConfig : public Asset {
    TG_ASSET(GroundConfig)
public:
    std::string Caption;                 // designer label, not read at run time
    AudioClipRef IdleAudioClip;          // rolling sound on this surface
    AudioClipRef SlipAudioClip;          // skidding sound on this surface
    Ref<ParticleSystem> IdleParticles;   // thrown while rolling (a scene object; set in code or scene)
    Ref<ParticleSystem> SlipParticles;   // thrown while skidding
    bool TemperatureDependent = false;   // particle amount scales with the wheel's temperature 0 … 1
    bool SpeedDependent = false;         // while not skidding, amount scales with speed / 30 m/s
    // Multiplier given to both the forward and the sideways friction curve of a physics wheel
    // standing on this surface (1 = the curves as the designer set them on the wheel).
    float WheelStiffness = 1;

    void Reflect(Reflector& r) override;
};

} // namespace tg
