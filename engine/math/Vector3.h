/*
 * Supplies the small float vector types that the rest of the maths and physics code passes by
 * value. Arithmetic, dot and cross products and lengths are computed inline, while normalising,
 * blending, stepping, projecting and measuring angles are declared here and defined in
 * Vector3.cpp. SqrMagnitude is the base for Magnitude's root-free comparisons, including equality,
 * which is approximate rather than bitwise. Default construction gives all zeros, and division
 * does not check its divisor.
 */
#pragma once
// Vectors in the game's left-handed frame: x right, y up, z forward. Metres unless a name says
// otherwise.

#include <cmath>

namespace tg {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // A zero s gives infinities or NaN, so Normalized tests the length before it divides.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const;
    // Equal within a distance of 1e-5: a gap of 0.000009 squares to 8.1e-11 and passes. The
    // tolerance is absolute, and a NaN component makes a vector unequal even to itself. Closeness
    // does not chain from one pair to the next, so this is no basis for hashing or sorting.
    bool operator==(Vector2 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    bool operator!=(Vector2 o) const { return !(*this == o); }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    // Returns target itself once it is within maxDelta, so repeated steps settle without
    // overshooting. From (0, 0) towards (10, 0) by 3 gives (3, 0).
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    friend constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Index 0 is x, 1 is y and 2 is z, counted from the address of x. The three members must stay
    // adjacent and in this order, and i must be 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    // Equal when the squared distance is below 1e-10.
    bool operator==(Vector3 o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    bool operator!=(Vector3 o) const { return !(*this == o); }

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // Unit vector, or zero for a vector shorter than 1e-5.
    Vector3 Normalized() const;
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Left-handed frame: Cross(right, up) = forward.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        // Swapping a and b negates the result. Parallel or zero inputs give zero, which
        // Quaternion::LookRotation uses to detect an up hint along forward.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);          // t limited to 0 … 1
    // A t outside 0 … 1 runs past the ends: from 0 to 10 with t = 1.5 gives 15.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
    // onNormal need not be unit length, as the result is divided by its squared length: (3, 4, 0)
    // onto (2, 0, 0) is 6 / 4 × 2, giving (3, 0, 0). A near-zero normal gives zero.
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // Subtracts Project's result, so a near-zero normal returns v unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Keeps the direction and shortens only when too long: (6, 8, 0) limited to 5 becomes (3, 4,
    // 0).
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // Works per component, so the result may be neither input: (1, 5, 0) and (3, 2, 0) give (1, 2,
    // 0).
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);
    // Unsigned angle in degrees, 0 … 180.
    static float Angle(Vector3 from, Vector3 to);
    // Degrees in [-180, 180], positive when axis · (from × to) > 0.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
};

struct Vector4 {
    // w starts at 0, so a point to be moved by a Matrix4x4 translation needs w set to 1.
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

} // namespace tg
