// Numeric, object and vector helpers.

#include "game/common/Extensions.h"

#include <cmath>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace tg {

int MathExtentions::Repeat(int value, int min, int max) {
    if (max < min) return min;
    // Adding or subtracting whole spans until the value fits is a floored modulo; done in 64 bits
    // so a span as wide as the int range cannot overflow, and in one step however far off it is.
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    int64_t offset = (static_cast<int64_t>(value) - min) % span;
    if (offset < 0) offset += span;
    return static_cast<int>(min + offset);
}

float MathExtentions::Abs(float value) { return std::fabs(value); }

float MathExtentions::Clamp(float value) {
    if (!(value > 0.0f)) return 0.0f;  // also NaN: a broken input must not reach pedals or lerps
    return value < 1.0f ? value : 1.0f;
}

float MathExtentions::Clamp(float value, float min, float max) {
    if (!(value > min)) return min;
    return value < max ? value : max;
}

float MathExtentions::AbsClamp(float value) { return Clamp(std::fabs(value)); }

int MathExtentions::ToInt(float value) { return Mathf::RoundToInt(value); }

void OtherExtentions::SetActive(Component* component, bool active) {
    if (component) component->gameObject().SetActive(active);
}

bool TransformExtensions::CheckParent(const Transform& transform, const Transform* parent) {
    if (!parent) return false;
    for (const Transform* t = transform.parent(); t; t = t->parent())
        if (t == parent) return true;
    return false;
}

Vector3 VectorExtentions::SuperSmoothLerp(Vector3 currentPos, Vector3 targetOldPos, Vector3 targetCurrentPos,
                                          float time, float speed) {
    const float k = time * speed;
    if (!(k > 0.0f)) return currentPos;
    // The formula rearranges to  target + (current − targetOld)·e^(−k) − Δ·(1 − e^(−k))/k  with
    // Δ = targetCurrent − targetOld. Written so, it has no Δ/k that blows up for a tiny step and
    // cancels again; expm1 keeps (1 − e^(−k))/k accurate as k → 0, where it tends to 1 and the
    // result to currentPos.
    const float decay = std::exp(-k);
    const float lag = -std::expm1(-k) / k;
    const Vector3 delta = targetCurrentPos - targetOldPos;
    return targetCurrentPos + (currentPos - targetOldPos) * decay - delta * lag;
}

} // namespace tg
