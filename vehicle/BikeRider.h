#pragma once
// The rider figure on a motorbike: it sits on the bike and so leans with it; its upper body also
// leans forwards and back with the rider's pitch input, as far as MaxPitchAngle.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"

namespace tg {

class BikeController;
class Transform;

// What a designer sets on a BikeRider: content fills it, a clone copies it; live state
// stays in the component.
struct BikeRiderSettings {
    Ref<Transform> Torso;       // the upper body, pivoting at the hip
    float MaxPitchAngle = 15;   // deg forwards at full pitch input (the same back)
    float PitchSpeed = 90;      // deg/s the upper body turns towards the input
};

class BikeRider final : public Behaviour, public BikeRiderSettings {
    TG_COMPONENT(BikeRider)
public:
    BikeRider() = default;
    BikeRider(const BikeRider& o) : Behaviour(o), BikeRiderSettings(o) {}

    void Awake() override;
    void LateUpdate() override;
    void Reflect(Reflector& r) override;

private:
    Ref<BikeController> m_Bike;
    Quaternion m_TorsoRest;
    float m_Pitch = 0;
};

} // namespace tg
