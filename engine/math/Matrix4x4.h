#pragma once
// Column-major 4×4 matrix (m[col][row]) for transforms and projection; points are columns.

#include "engine/math/Quaternion.h"

namespace tg {

struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    Matrix4x4 operator*(const Matrix4x4& b) const;
    Vector3 MultiplyPoint(Vector3 p) const;        // with perspective divide
    Vector3 MultiplyPoint3x4(Vector3 p) const;     // affine only
    Vector3 MultiplyVector(Vector3 v) const;       // no translation
    Vector4 operator*(Vector4 v) const;
    Matrix4x4 Inverse() const;                     // general inverse; identity when singular
    Matrix4x4 Transposed() const;
    const float* Data() const { return &m[0][0]; }

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 position, const Quaternion& rotation, Vector3 scale);
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Scale(Vector3 s);
    static Matrix4x4 Rotate(const Quaternion& q);
    // Left-handed perspective looking down +z, depth mapped to OpenGL's −1 … 1 clip range.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    // World-to-view matrix of a camera at `eye` looking along `forward` (left-handed view, +z ahead).
    static Matrix4x4 LookAt(Vector3 eye, Vector3 forward, Vector3 up);
};

} // namespace tg
