#pragma once
// Light sources: the directional sun (with the shadow map) and a few point and spot lights. The
// brightest directional light is the sun; the nearest point and spot lights to the camera are
// drawn, as many as the quality level allows.

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace tg {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

class Light final : public Behaviour {
    TG_COMPONENT(Light)
public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1.0f;      // multiplier
    float range = 10.0f;         // m (point, spot): light reaches zero here
    float spotAngle = 30.0f;     // deg, full cone angle (spot)
    bool shadows = true;         // directional only: casts the shadow map

    void Reflect(Reflector& r) override;
};

} // namespace tg
