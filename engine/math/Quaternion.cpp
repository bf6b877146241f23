// Unit quaternions in the game's left-handed frame.
//
// The algebra is the ordinary Hamilton product and q v q⁻¹; handedness only changes how the
// result is pictured. With x right, y up, z forward, AngleAxis(+90°, up) takes forward to right and
// AngleAxis(+90°, right) takes forward to down, which is what the Euler convention promises.

#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace tg {
namespace {

// Angle wrapped into [0, 360). Rounding can push a tiny negative angle up to exactly 360 in float:
// that reads back as 0.
float WrapDegrees(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r < 0.0) r += 360.0;
    float f = static_cast<float>(r);
    return f >= 360.0f ? 0.0f : f;
}

// Rotation matrix (rows r, columns c) to quaternion, picking the largest diagonal term so the
// square root never sees a value near zero.
Quaternion FromMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                      double m21, double m22) {
    double x, y, z, w;
    double trace = m00 + m11 + m22;
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;  // 4w
        w = 0.25 * s;
        x = (m21 - m12) / s;
        y = (m02 - m20) / s;
        z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;  // 4x
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;  // 4y
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;  // 4z
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    return Quaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w))
        .Normalized();
}

// Any unit vector at right angles to v (v unit).
Vector3 AnyOrthogonal(Vector3 v) {
    Vector3 c = Vector3::Cross(Vector3::Right(), v);
    if (c.SqrMagnitude() < 1e-6f) c = Vector3::Cross(Vector3::Up(), v);
    return c.Normalized();
}

} // namespace

Quaternion Quaternion::operator*(const Quaternion& b) const {
    const Quaternion& a = *this;
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + w·t + u × t with t = 2 (u × v): q v q⁻¹ without building the matrix.
    Vector3 u(x, y, z);
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

bool Quaternion::operator==(const Quaternion& o) const { return std::fabs(Dot(*this, o)) > 0.999999f; }

Vector3 Quaternion::EulerAngles() const {
    // R = Ry · Rx · Rz. Its entries that isolate each angle:
    //   m12 = −sin x,  m02 = sin y cos x,  m22 = cos y cos x,  m10 = cos x sin z,  m11 = cos x cos z.
    // Worked in double so the gimbal test and the atan2 arguments keep their precision.
    double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (!(n > 0.0) || !std::isfinite(n)) return Vector3::Zero();
    double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    double m02 = 2.0 * (qx * qz + qw * qy);
    double m12 = 2.0 * (qy * qz - qw * qx);
    double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    double m10 = 2.0 * (qx * qy + qw * qz);
    double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    double cosX = std::sqrt(m02 * m02 + m22 * m22);
    double ex = std::atan2(-m12, cosX);
    double ey, ez;
    if (cosX > 1e-7) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: y and z turn about the same axis. Put it all in y, with
        // z = 0, where m00 = cos y and m20 = −sin y.
        double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        double m20 = 2.0 * (qx * qz - qw * qy);
        ey = std::atan2(-m20, m00);
        ez = 0.0;
    }
    constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;
    return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

Quaternion Quaternion::Inverse() const {
    float n = Dot(*this, *this);
    if (!(n > 0.0f) || !std::isfinite(n)) return Identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::Normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    if (!(n > Mathf::Epsilon) || !std::isfinite(n)) return Identity();
    return {x / n, y / n, z / n, w / n};
}

bool Quaternion::IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y: q = qy · qx · qz.
    double hx = double(xDeg) * 0.5 * (3.14159265358979323846 / 180.0);
    double hy = double(yDeg) * 0.5 * (3.14159265358979323846 / 180.0);
    double hz = double(zDeg) * 0.5 * (3.14159265358979323846 / 180.0);
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    // Expanded product of (0,sy,0,cy)·(sx,0,0,cx)·(0,0,sz,cz).
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0.0f) return Identity();
    float half = angleDeg * 0.5f * Mathf::Deg2Rad;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity();
    Vector3 right = Vector3::Cross(up, f);
    if (right.SqrMagnitude() < 1e-10f) {
        // Forward along the up hint (or no hint): the smallest turn from +z to forward keeps the
        // roll a person expects, e.g. looking straight down leaves the top of the view pointing
        // ahead rather than spinning to some arbitrary side.
        return FromToRotation(Vector3::Forward(), f);
    }
    right = right.Normalized();
    Vector3 u = Vector3::Cross(f, right);
    // Columns of the rotation matrix are the rotated right, up and forward axes.
    return FromMatrix(right.x, u.x, f.x, right.y, u.y, f.y, right.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.Normalized();
    Vector3 b = to.Normalized();
    if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Identity();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-7f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis at right angles to both.
        Vector3 axis = AnyOrthogonal(a);
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // The half-angle quaternion (a × b, 1 + a·b) normalised.
    Vector3 c = Vector3::Cross(a, b);
    return Quaternion(c.x, c.y, c.z, 1.0f + d).Normalized();
}

float Quaternion::Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The relative rotation a⁻¹ b turns by 2·atan2(|v|, |w|); atan2 stays precise for tiny angles.
    Quaternion r = a.Normalized().Inverse() * b.Normalized();
    float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0f * std::atan2(v, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    float s = Dot(a, b) < 0.0f ? -1.0f : 1.0f;  // the short way
    Quaternion r(a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                 a.w + (s * b.w - a.w) * t);
    return r.Normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    Quaternion qa = a.Normalized();
    Quaternion qb = b.Normalized();
    float d = Dot(qa, qb);
    if (d < 0.0f) {  // the short way
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        d = -d;
    }
    if (d > 0.9995f) return Lerp(qa, qb, t);  // nearly equal: the chord is the arc
    float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return Quaternion(qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb)
        .Normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg) {
    float angle = Angle(from, to);
    if (angle == 0.0f || maxDeg >= angle) return to.Normalized();
    if (maxDeg <= 0.0f) return from.Normalized();
    return Slerp(from, to, maxDeg / angle);
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = Normalized();
    float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // 0 … 360 with the axis as stored (a negative w gives the long way round that axis).
    angleDeg = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
    if (s < 1e-7f) {
        angleDeg = 0.0f;
        axis = Vector3::Right();
    } else {
        axis = Vector3(q.x / s, q.y / s, q.z / s);
    }
}

} // namespace tg
