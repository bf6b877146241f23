// Column-major 4×4 matrices: m[col][row], so the translation of an affine matrix is m[3][0..2].

#include "engine/math/Matrix4x4.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace tg {

// Column c of the result is this matrix applied to column c of b, so in A * B the transform B acts
// on a vector first and A second.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += m[k][row] * b.m[c][k];
            r.m[c][row] = s;
        }
    return r;
}

// Full projective transform: p is taken with w = 1 and the result is divided by the computed w.
// With a Perspective matrix that w is the view depth, which makes distant points draw together.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
    float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
    float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
    float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    if (w == 0.0f) return {x, y, z};  // a point at infinity: leave it undivided rather than inf
    return {x / w, y / w, z / w};
}

// Ignores the bottom row and skips the divide, so it matches MultiplyPoint only for affine
// matrices, where w stays 1.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// For directions and offsets: the translation column is left out. Scale still applies, so a unit
// vector may not come back as unit length.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
            m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactor expansion through 2×2 sub-determinants, in double: world matrices of small or far
    // objects lose too much in float.
    double a[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) a[c * 4 + r] = m[c][r];
    // s0 … s5 are the 2×2 minors of columns 0 and 1, c0 … c5 those of columns 2 and 3, each over
    // one pair of rows. The determinant pairs every s with the c that covers the other two rows,
    // hence s0 with c5. A uniform scale of 2 gives s0 = 4, c5 = 2 and det = 8.
    double s0 = a[0] * a[5] - a[4] * a[1];
    double s1 = a[0] * a[6] - a[4] * a[2];
    double s2 = a[0] * a[7] - a[4] * a[3];
    double s3 = a[1] * a[6] - a[5] * a[2];
    double s4 = a[1] * a[7] - a[5] * a[3];
    double s5 = a[2] * a[7] - a[6] * a[3];
    double c5 = a[10] * a[15] - a[14] * a[11];
    double c4 = a[9] * a[15] - a[13] * a[11];
    double c3 = a[9] * a[14] - a[13] * a[10];
    double c2 = a[8] * a[15] - a[12] * a[11];
    double c1 = a[8] * a[14] - a[12] * a[10];
    double c0 = a[8] * a[13] - a[12] * a[9];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A singular matrix, such as one with a zero scale axis, yields identity rather than
    // infinities, and so does a determinant too tiny to have a finite reciprocal. The caller gets
    // no other signal. There is no larger threshold, so a uniform scale of 0.001 (det about 1e-9)
    // still inverts.
    if (det == 0.0 || !std::isfinite(det) || !std::isfinite(1.0 / det)) return Identity();
    double k = 1.0 / det;
    double b[16];
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.m[c][row] = static_cast<float>(b[c * 4 + row]);
    return r;
}

// For a pure rotation this is also the inverse, at far less cost than Inverse().
Matrix4x4 Matrix4x4::Transposed() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) r.m[c][row] = m[row][c];
    return r;
}

// Same result as Translate * Rotate * Scale without the two full products: scaling a column scales
// that local axis before rotation. With no rotation, scale x = 2 and position x = 5, a point at x
// = 1 lands at 7.
Matrix4x4 Matrix4x4::TRS(Vector3 position, const Quaternion& rotation, Vector3 scale) {
    Matrix4x4 r = Rotate(rotation);
    for (int row = 0; row < 3; ++row) {
        r.m[0][row] *= scale.x;
        r.m[1][row] *= scale.y;
        r.m[2][row] *= scale.z;
    }
    r.m[3][0] = position.x;
    r.m[3][1] = position.y;
    r.m[3][2] = position.z;
    return r;
}

// Only the last column is written, so this relies on a default-constructed matrix being identity,
// as do Scale, Rotate and the projections.
Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& rotation) {
    // The formulas below hold only for a unit quaternion; any other length would distort the axes.
    // A quarter turn about z has z = w ≈ 0.7071, so zz = wz = 0.5 and column 0 becomes (0, 1, 0):
    // x turns onto y.
    Quaternion q = rotation.Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    // Column 0 is the rotated x axis, column 1 the rotated y, column 2 the rotated z.
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy + wz);
    r.m[0][2] = 2.0f * (xz - wy);
    r.m[1][0] = 2.0f * (xy - wz);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz + wx);
    r.m[2][0] = 2.0f * (xz + wy);
    r.m[2][1] = 2.0f * (yz - wx);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    // View space has +z ahead, so clip w = +z. Depth: z = near → −1, z = far → +1:
    //   clip.z = A z + B with A = (f + n)/(f − n), B = −2 f n/(f − n).
    Matrix4x4 r;
    float f = 1.0f / std::tan(fovYDeg * 0.5f * Mathf::Deg2Rad);
    float depth = zFar - zNear;
    // Degenerate input returns the untouched default matrix. A field of view of 0 is caught here
    // too, because its f is infinite.
    if (aspect == 0.0f || depth == 0.0f || !std::isfinite(f)) return r;
    r.m[0][0] = f / aspect;
    r.m[1][1] = f;
    // With near 1 and far 3, A = 2 and B = −3: z = 1 gives −1/1 = −1, and z = 3 gives 3/3 = +1.
    r.m[2][2] = (zFar + zNear) / depth;
    r.m[2][3] = 1.0f;
    r.m[3][2] = -2.0f * zFar * zNear / depth;
    // Clears the default 1 so that clip w is z alone.
    r.m[3][3] = 0.0f;
    return r;
}

// Maps each range linearly onto −1 … 1 with +z ahead and w left at 1, so no perspective divide is
// needed. For left 0 and right 10 the scale is 0.2 and the offset −1, which takes x = 10 to 1. An
// empty range on any axis returns the default matrix.
Matrix4x4 Matrix4x4::Orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    if (right == left || top == bottom || zFar == zNear) return r;
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 2.0f / (zFar - zNear);
    r.m[3][0] = -(right + left) / (right - left);
    r.m[3][1] = -(top + bottom) / (top - bottom);
    r.m[3][2] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 eye, Vector3 forward, Vector3 up) {
    // The inverse of the camera's own pose: rows are its right, up and forward axes, and the
    // translation brings the eye to the origin. LookRotation settles a forward along up.
    Quaternion q = Quaternion::LookRotation(forward, up);
    Vector3 r = q * Vector3::Right();
    Vector3 u = q * Vector3::Up();
    Vector3 f = q * Vector3::Forward();
    Matrix4x4 v;
    // Each axis is laid along a row, which transposes the camera's rotation and thereby inverts
    // it.
    v.m[0][0] = r.x; v.m[1][0] = r.y; v.m[2][0] = r.z;
    v.m[0][1] = u.x; v.m[1][1] = u.y; v.m[2][1] = u.z;
    v.m[0][2] = f.x; v.m[1][2] = f.y; v.m[2][2] = f.z;
    // The eye is projected on the camera axes, not the world ones, because the rotation acts
    // before this offset. An eye at z = −5 looking along +z gets +5 here, placing the world origin
    // 5 ahead.
    v.m[3][0] = -Vector3::Dot(r, eye);
    v.m[3][1] = -Vector3::Dot(u, eye);
    v.m[3][2] = -Vector3::Dot(f, eye);
    return v;
}

} // namespace tg
