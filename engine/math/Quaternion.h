#pragma once
// Unit quaternions. `a * b` applies b first, then a. Euler angles are degrees; building from them
// turns about z first, then x, then y. A positive turn about x tilts forward (+z) down; a positive
// turn about y turns forward towards right (+x).

#include "engine/math/Vector3.h"

namespace tg {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    Quaternion operator*(const Quaternion& b) const;
    Vector3 operator*(Vector3 v) const;  // rotates v
    // Equal when |dot| > 0.999999 (q and -q are the same rotation).
    bool operator==(const Quaternion& o) const;
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    // Each angle in [0, 360).
    Vector3 EulerAngles() const;
    Quaternion Inverse() const;
    Quaternion Normalized() const;
    bool IsFinite() const;

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    static Quaternion AngleAxis(float angleDeg, Vector3 axis);
    // Rotation whose forward is `forward` and whose up is as close to `up` as it can be. A zero
    // forward gives identity; a forward parallel to up keeps a sensible roll.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static float Dot(const Quaternion& a, const Quaternion& b);
    // Degrees between two rotations, 0 … 180.
    static float Angle(const Quaternion& a, const Quaternion& b);
    // Blends the short way; t limited to 0 … 1.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg);
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;
};

} // namespace tg
