// Vector helpers. Angles come back in degrees.

#include "engine/math/Vector3.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace tg {

Vector2 Vector2::Normalized() const {
    float mag = Magnitude();
    return mag > 1e-5f ? *this / mag : Zero();
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
    Vector2 d = target - current;
    float dist = d.Magnitude();
    if (dist == 0.0f || (maxDelta >= 0.0f && dist <= maxDelta)) return target;
    return current + d / dist * maxDelta;
}

Vector3 Vector3::Normalized() const {
    float mag = Magnitude();
    return mag > 1e-5f ? *this / mag : Zero();
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float dist = d.Magnitude();
    // A negative step moves away, as the scalar version does.
    if (dist == 0.0f || (maxDelta >= 0.0f && dist <= maxDelta)) return target;
    return current + d / dist * maxDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sqr = Dot(onNormal, onNormal);
    if (sqr < Mathf::Epsilon) return Zero();
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sqr = v.SqrMagnitude();
    if (sqr > maxLength * maxLength) return v * (maxLength / std::sqrt(sqr));
    return v;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

float Vector3::Angle(Vector3 from, Vector3 to) {
    // atan2 of |a × b| and a · b keeps its precision near 0° and 180°, where acos of the
    // normalised dot product loses most of it; the lengths cancel so no normalising is needed.
    if (from.SqrMagnitude() < 1e-15f || to.SqrMagnitude() < 1e-15f) return 0.0f;
    float c = Cross(from, to).Magnitude();
    float d = Dot(from, to);
    return std::atan2(c, d) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float angle = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}

} // namespace tg
