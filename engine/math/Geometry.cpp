// Bounds and colours.

#include "engine/math/Geometry.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace tg {

bool Bounds::Contains(Vector3 p) const {
    Vector3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    Vector3 amn = Min(), amx = Max(), bmn = b.Min(), bmx = b.Max();
    return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z &&
           amx.z >= bmn.z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
    // The new half size along each world axis is the sum of the absolute projections of the
    // old half sizes: the same box as enclosing all eight transformed corners, without the corners.
    Bounds r;
    r.center = m.MultiplyPoint3x4(center);
    for (int row = 0; row < 3; ++row)
        r.extents[row] = std::fabs(m.m[0][row]) * extents.x + std::fabs(m.m[1][row]) * extents.y +
                         std::fabs(m.m[2][row]) * extents.z;
    return r;
}

Color Color::Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace tg
