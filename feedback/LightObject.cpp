/*
 * Drives one lamp's look from a single flag, LightIsOn, which Switch changes only when the request
 * and the lamp's health call for it. A hard lamp swaps the material in its glass slot, while a
 * soft one runs a coroutine that writes emission into the renderer's property block. A soft lamp
 * needs TryInitSoftSwitch first, since Switch starts no fade until MaterialForSoftSwitch is set.
 * Light source and animator follow the same flag, and DoDeath puts everything out.
 */
#include "feedback/LightObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"

namespace tg {

TG_REGISTER_COMPONENT(LightObject);

Animator* LightObject::LightsAnimator() const { return m_Animator.Get(); }

// Reads back what WriteEmission wrote; a renderer without an override counts as black.
Color LightObject::CurrentEmission() const {
    const tg::Renderer* r = Renderer.Get();
    return r && r->propertyBlock.hasEmission ? r->propertyBlock.emission : Color::Black();
}

void LightObject::InitDamageObject() {
    if (_IsInited) return;
    GlassDO::InitDamageObject();
    m_Animator = Ref<Animator>(GetComponent<Animator>());
    EmissionColorPropertyID = "_EmissionColor";
    AnimatorLightIsOnID = "LightIsOn";
}

void LightObject::Start() {
    // The first switch always takes effect, without a fade.
    LightIsOn = !EnableOnStart;
    // Switch ignores a request for the present state, hence the inverted flag above. A lamp that
    // starts dark is marked lit first, so its dark state is really applied.
    Switch(EnableOnStart, true);
}

void LightObject::Switch(bool value, bool forceSwitch) {
    const bool v = value && Health > 0;
    // Repeated commands end here, so they neither restart a fade nor touch the renderer.
    if (v == LightIsOn) return;
    LightIsOn = v;
    if (Renderer) {
        if (IsSoftSwitch) {
            // Two fades at once would both write the emission, so the old one is stopped first.
            if (m_SoftSwitchHandle) StopCoroutine(m_SoftSwitchHandle);
            m_SoftSwitchHandle = 0;
            if (MaterialForSoftSwitch) m_SoftSwitchHandle = StartCoroutine(SoftSwitch(LightIsOn, forceSwitch));
        } else if (Health > 0) {
            HardSwitch();
        }
    }
    if (GameObject* go = LightGO.Get()) go->SetActive(v);
    if (Animator* a = m_Animator.Get(); a && Health > 0) a->SetBool(AnimatorLightIsOnID, LightIsOn);
}

void LightObject::HardSwitch() {
    tg::Renderer* renderer = Renderer.Get();
    if (!renderer || GlassMaterialIndex < 0 || GlassMaterialIndex >= static_cast<int>(Materials.size())) return;
    // A lamp without a lit material keeps its glass: a designer slip, not a reason to lose the lens.
    const std::shared_ptr<Material>& lit = OnLightMaterial.get();
    // Only the glass slot changes, but the renderer is given the whole list, so Materials must
    // hold the current material of every other slot.
    Materials[static_cast<size_t>(GlassMaterialIndex)] = LightIsOn && lit ? lit : DefaultGlassMaterial;
    renderer->materials = Materials;
}

void LightObject::TryInitSoftSwitch() {
    if (!IsSoftSwitch) return;
    // The emission property's name is set during initialisation, and a fade needs it.
    if (!_IsInited) InitDamageObject();
    tg::Renderer* renderer = Renderer.Get();
    if (!renderer || !OnLightMaterial) return;
    MaterialForSoftSwitch = OnLightMaterial.get();
    if (GlassMaterialIndex >= 0 && GlassMaterialIndex < static_cast<int>(Materials.size())) {
        Materials[static_cast<size_t>(GlassMaterialIndex)] = MaterialForSoftSwitch;
        renderer->materials = Materials;
    }
}

void LightObject::WriteEmission(Color c) {
    if (tg::Renderer* renderer = Renderer.Get()) renderer->propertyBlock.SetColor(EmissionColorPropertyID, c);
}

// A fade runs between black and full whatever the present glow is. At OffSwitchSpeed 2 it lasts
// half a second; with Intensity 2 the emission is 1.5 times white a quarter of the way down. With
// forceSwitch only the end value is written.
Coroutine LightObject::SoftSwitch(bool value, bool forceSwitch) {
    const Color lit = Color::White() * Intensity;
    const Color target = value ? lit : Color::Black();
    const Color start = value ? Color::Black() : lit;
    const float rate = value ? OnSwitchSpeed : OffSwitchSpeed;
    if (!forceSwitch) {
        float timer = 0;
        while (timer < 1) {
            WriteEmission(start * (1 - timer) + target * timer);
            timer += rate * Time::deltaTime();
            co_await NextFrame();
        }
    }
    // The loop stops short of timer 1, so the end value has to be written separately.
    WriteEmission(target);
    m_SoftSwitchHandle = 0;
}

void LightObject::DoDeath() {
    GlassDO::DoDeath();
    if (Animator* a = m_Animator.Get()) a->SetBool("IsBroken", true);
    if (GameObject* go = LightGO.Get()) go->SetActive(false);
    // A soft lamp's glow is an override on the renderer that would outlive the lens: a broken lamp
    // goes dark at once, whatever it was doing.
    if (m_SoftSwitchHandle) StopCoroutine(m_SoftSwitchHandle);
    m_SoftSwitchHandle = 0;
    if (IsSoftSwitch) WriteEmission(Color::Black());
    // Set directly, because Switch would start a fade. A later Switch(true) on the dead lamp then
    // finds nothing to change.
    LightIsOn = false;
}

void LightObject::Reflect(Reflector& r) {
    GlassDO::Reflect(r);
    // The names follow the values of CarLightType, and the null ends the list.
    static const char* const kTypes[] = {"Main", "Brake", "TurnLeft", "TurnRight", "Reverse", nullptr};
    r.Field("CarLightType", CarLightType, kTypes);
    r.Field("LightGO", LightGO);
    r.Field("OnLightMaterial", OnLightMaterial.name);
    r.Field("IsSoftSwitch", IsSoftSwitch);
    r.Field("OnSwitchSpeed", OnSwitchSpeed);
    r.Field("OffSwitchSpeed", OffSwitchSpeed);
    r.Field("Intensity", Intensity);
    r.Field("EnableOnStart", EnableOnStart);
    r.Method("Switch", [this] { Switch(); });
}

} // namespace tg
