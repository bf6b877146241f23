#pragma once
// Places the centre of mass of the rigid body on its object, before the first frame: a low point
// keeps a tall prop (a barrel, a crate stack, a trailer's load) from tipping at a touch.

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace tg {

class SetCOMRB : public Behaviour {
    TG_COMPONENT(SetCOMRB)
public:
    Vector3 ComPos;  // m, the centre of mass in the object's local space

    // Sets the body's centre of mass; without a body, logs "[NAME.SetCOMRB] Without Rigidbody"
    // and removes itself.
    void Start() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
