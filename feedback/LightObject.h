#pragma once
// One lamp of a car: a breakable glass part that can carry a light source, a lit glass material
// and an animator. It switches hard (the glass slot swaps to the lit material) or softly (the
// lamp always wears its lit material and only its emission fades between black and white ×
// Intensity). A broken lamp never lights again; a new car from the template has whole lamps.

#include <cstdint>
#include <memory>
#include <string>

#include "damage/GlassDO.h"
#include "engine/core/Coroutine.h"
#include "engine/render/Renderer.h"

namespace tg {

class Animator;
class GameObject;

// Which kind of lamp, and which list of the car's lighting it joins.
enum class CarLightType { Main = 0, Brake = 1, TurnLeft = 2, TurnRight = 3, Reverse = 4 };

// What a designer sets on a LightObject: content fills it, a clone copies it; live state
// stays in the component.
struct LightObjectSettings {
    tg::CarLightType CarLightType = tg::CarLightType::Main;
    Ref<GameObject> LightGO;            // optional light source, shown while the lamp is on
    MaterialRef OnLightMaterial;        // glass material of a lit lamp
    bool IsSoftSwitch = false;          // fade the emission instead of swapping materials
    float OnSwitchSpeed = 10;           // 1/s, fade rate when switching on
    float OffSwitchSpeed = 2;           // 1/s, fade rate when switching off
    float Intensity = 2;                // emission when on, a multiple of white
    bool EnableOnStart = false;         // lit from the start
};

class LightObject : public GlassDO, public LightObjectSettings {
    TG_COMPONENT(LightObject)
public:
    LightObject() = default;
    // Clones copy the designer values only; a clone starts unlit and uninitialised.
    LightObject(const LightObject& o) : GlassDO(o), LightObjectSettings(o) {}

    // ---- live state ----
    bool LightIsOn = false;
    std::shared_ptr<Material> MaterialForSoftSwitch;   // the lit material a soft lamp always wears
    Animator* LightsAnimator() const;
    std::string EmissionColorPropertyID;               // "_EmissionColor" once initialised
    std::string AnimatorLightIsOnID;                   // "LightIsOn" once initialised
    // The emission override this lamp writes into its renderer's property block (soft lamps).
    Color CurrentEmission() const;

    // Switches the lamp; a dead lamp always switches off. `forceSwitch` skips a soft fade.
    void Switch(bool value, bool forceSwitch);
    void Switch() { Switch(!LightIsOn, true); }
    void HardSwitch();
    void TryInitSoftSwitch();

    void InitDamageObject() override;
    void DoDeath() override;
    void Start() override;
    void Reflect(Reflector& r) override;

private:
    Coroutine SoftSwitch(bool value, bool forceSwitch);
    void WriteEmission(Color c);
    Ref<Animator> m_Animator;
    uint64_t m_SoftSwitchHandle = 0;
};

} // namespace tg
