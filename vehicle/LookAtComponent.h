#pragma once
// Keeps an object's forward axis pointed at another object every frame (a yard camera on its
// pole, a driver's head), with a chosen world direction as the up hint.

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"

namespace tg {

class Transform;

enum class Direction { up = 0, down = 1, left = 2, right = 3, forward = 4, back = 5 };

class LookAtComponent : public Behaviour {
    TG_COMPONENT(LookAtComponent)
public:
    Ref<Transform> LookAtTransform;   // what to face; nothing turns without it
    Direction UpWorld = Direction::up;

    // The unit vector of each Direction, in its order.
    static constexpr std::array<Vector3, 6> Directions = {
        Vector3{0, 1, 0}, Vector3{0, -1, 0}, Vector3{-1, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{0, 0, -1}};

    void Update() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
