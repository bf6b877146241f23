#pragma once
// The look of the scene: sky gradient, ambient light and distance fog. A scene sets them with a
// RenderSettings component on any object (the last one started wins); without one the defaults
// below apply.

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace tg {

struct Environment {
    Color skyTop{0.25f, 0.45f, 0.85f, 1};       // colour straight up
    Color skyHorizon{0.72f, 0.82f, 0.93f, 1};   // colour at the horizon
    Color groundColor{0.36f, 0.34f, 0.30f, 1};  // below the horizon, and the ambient from below
    Color ambient{0.38f, 0.40f, 0.45f, 1};      // ambient light from above
    bool fog = true;
    Color fogColor{0.72f, 0.80f, 0.90f, 1};
    float fogStart = 60.0f;                     // m from the camera: no fog nearer
    float fogEnd = 600.0f;                      // m: full fog
    void Reflect(Reflector& r);
};

class RenderSettings final : public Behaviour {
    TG_COMPONENT(RenderSettings)
public:
    Environment environment;
    void OnEnable() override;
    void Reflect(Reflector& r) override;

    // The environment in use this frame.
    static Environment& current();
};

} // namespace tg
