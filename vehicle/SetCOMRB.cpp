/*
 * Hands the designer's point to the body once, at start.
 */
#include "vehicle/SetCOMRB.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/physics/Rigidbody.h"

namespace tg {

TG_REGISTER_COMPONENT(SetCOMRB);

void SetCOMRB::Start() {
    if (Rigidbody* rb = GetComponent<Rigidbody>()) {
        // ComPos is read only here, so changing it later does not move the body's centre.
        rb->SetCenterOfMass(ComPos);
        return;
    }
    Debug::LogError("[{0}.SetCOMRB] Without Rigidbody", gameObject().Name());
    Destroy(this);
}

void SetCOMRB::Reflect(Reflector& r) { r.Field("ComPos", ComPos); }

} // namespace tg
