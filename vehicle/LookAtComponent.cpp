/*
 * Reads the target's position afresh each frame, so a moving target is tracked and a missing one
 * leaves the last rotation standing.
 */
#include "vehicle/LookAtComponent.h"

#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

namespace tg {

TG_REGISTER_COMPONENT(LookAtComponent);

void LookAtComponent::Update() {
    const Transform* target = LookAtTransform.Get();
    if (!target) return;
    // A negative value wraps to a huge index here, so the single upper check below catches both
    // ends.
    const size_t up = static_cast<size_t>(UpWorld);
    transform().LookAt(target->position(), up < Directions.size() ? Directions[up] : Directions[0]);
}

void LookAtComponent::Reflect(Reflector& r) {
    static const char* const kDirections[] = {"up", "down", "left", "right", "forward", "back", nullptr};
    r.Field("LookAtTransform", LookAtTransform);
    r.Field("UpWorld", UpWorld, kDirections);
}

} // namespace tg
