/*
 * Value types for boxes, colours and rays. A box stores its centre and half size, and its corners
 * are worked out on demand, so growing it means going to min and max form and back through
 * SetMinMax. Colours are four plain floats whose sums and products are not clamped and include
 * alpha.
 */
#pragma once
// Bounds, colours, rays and planes.

#include "engine/math/Matrix4x4.h"

namespace tg {

// Axis-aligned box by centre and extents (half size).
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 Size() const { return extents * 2.0f; }
    void SetSize(Vector3 s) { extents = s * 0.5f; }
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    // extents has to be set first because the centre is derived from it: min −1 and max 5 give
    // extents 3, then centre 2.
    void SetMinMax(Vector3 mn, Vector3 mx) { extents = (mx - mn) * 0.5f; center = mn + extents; }
    // Both corners are computed before SetMinMax changes either field. A point already inside
    // leaves the box the same, apart from rounding.
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
    void Encapsulate(const Bounds& b) { Encapsulate(b.Min()); Encapsulate(b.Max()); }
    bool Contains(Vector3 p) const;
    bool Intersects(const Bounds& b) const;
    // Bounds of this box after an affine transform (all eight corners enclosed).
    Bounds Transformed(const Matrix4x4& m) const;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    static Color Lerp(Color a, Color b, float t);
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit
};

} // namespace tg
