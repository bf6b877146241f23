#include "vehicle/BikeRider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "game/common/ICarControl.h"
#include "vehicle/BikeController.h"

namespace tg {

TG_REGISTER_COMPONENT(BikeRider);

void BikeRider::Awake() {
    m_Bike = Ref<BikeController>(GetComponentInParent<BikeController>());
    if (!m_Bike) {
        Debug::LogError("[{0}] BikeRider without BikeController in parent", gameObject().Name());
        SetEnabled(false);
        return;
    }
    if (Transform* torso = Torso.Get()) m_TorsoRest = torso->localRotation();
}

void BikeRider::LateUpdate() {
    BikeController* bike = m_Bike.Get();
    Transform* torso = Torso.Get();
    if (!bike || !torso) return;
    // A crashed rider goes limp upright on the bike; otherwise the upper body follows the input.
    const ICarControl* control = bike->CarControl();
    float input = control && !bike->InCrash() ? control->Pitch() : 0.0f;
    if (!Mathf::IsFinite(input)) input = 0;
    const float target = Mathf::Clamp(input, -1.0f, 1.0f) * MaxPitchAngle;
    m_Pitch = Mathf::MoveTowards(m_Pitch, target, PitchSpeed * Time::deltaTime());
    // +x tilts the body's forward axis down: the shoulders go forwards over the tank.
    torso->SetLocalRotation(m_TorsoRest * Quaternion::AngleAxis(m_Pitch, Vector3::Right()));
}

void BikeRider::Reflect(Reflector& r) {
    r.Field("Torso", Torso);
    r.Field("MaxPitchAngle", MaxPitchAngle);
    r.Field("PitchSpeed", PitchSpeed);
}

} // namespace tg
