/*
 * Registers the light and render settings components, describes their fields for content, and
 * answers which environment is in force. The settings component enabled last becomes the active
 * one, held in engine state through a Ref. When that Ref yields nothing, current() falls back to
 * the defaults in the same state. Either way the caller gets a mutable reference, so writing
 * through it changes the component or the defaults themselves.
 */
#include "engine/render/Light.h"

#include "engine/core/EngineState.h"
#include "engine/core/Registry.h"
#include "engine/render/RenderSettings.h"

namespace tg {

TG_REGISTER_COMPONENT(Light);
TG_REGISTER_COMPONENT(RenderSettings);

void Light::Reflect(Reflector& r) {
    // The names stand in the order of the LightType values, and the null ends the list; a new
    // light type needs its name at the matching place.
    static const char* const kTypes[] = {"Directional", "Point", "Spot", nullptr};
    // "type" names the component in content, so the light's kind travels as "lightType".
    r.Field("lightType", type, kTypes);
    r.Field("color", color);
    r.Field("intensity", intensity);
    r.Field("range", range);
    r.Field("spotAngle", spotAngle);
    r.Field("shadows", shadows);
}

void Environment::Reflect(Reflector& r) {
    r.Field("skyTop", skyTop);
    r.Field("skyHorizon", skyHorizon);
    r.Field("groundColor", groundColor);
    r.Field("ambient", ambient);
    r.Field("fog", fog);
    r.Field("fogColor", fogColor);
    r.Field("fogStart", fogStart);
    r.Field("fogEnd", fogEnd);
}

namespace {
// The enabled settings component of the scene, and the look without one.
struct SceneLook {
    Ref<RenderSettings> active;
    Environment defaults;
};
const EngineState<SceneLook> s_Look;
Ref<RenderSettings>& Active() { return s_Look.Get().active; }
Environment& Defaults() { return s_Look.Get().defaults; }
} // namespace

void RenderSettings::OnEnable() { Active() = Ref<RenderSettings>(this); }

// Passing the reflector straight on puts the environment's fields directly on the component in
// content, with no nested object.
void RenderSettings::Reflect(Reflector& r) { environment.Reflect(r); }

Environment& RenderSettings::current() {
    if (RenderSettings* rs = Active().Get()) return rs->environment;
    return Defaults();
}

} // namespace tg
