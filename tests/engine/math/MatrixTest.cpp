// Matrices and bounds: transform order, inverse, projection depth and the view matrix.

#include <gtest/gtest.h>

#include "engine/math/Rows.h"

#include <cmath>

#include "engine/math/Geometry.h"
#include "engine/math/Mathf.h"
#include "engine/math/Near.h"

using tg::Bounds;
using tg::Matrix4x4;
using tg::Quaternion;
using tg::Vector3;

namespace {

// Feeds points with hand-worked answers through matrices, bounds and a colour blend, and compares
// the results, mostly through `Near`. Elements are addressed as `m[column][row]`, and a product
// applies its right-hand matrix first, so a TRS matrix has to equal translate times rotate times
// scale. The projection tests rely on `MultiplyPoint` dividing by w, while the bounds tests build
// boxes from a centre and a full size. Each test makes its own values, so they can run in any
// order.
TEST(Matrix4x4, TrsScalesThenRotatesThenTranslates) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // (0,0,1) → scaled (0,0,2) → yawed right (2,0,0) → moved (3,2,3).
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3}));
    EXPECT_TRUE(Near(m.MultiplyPoint({0, 0, 1}), {3, 2, 3}));
    EXPECT_TRUE(Near(m.MultiplyVector({0, 0, 1}), {2, 0, 0}));
    Matrix4x4 composed = Matrix4x4::Translate({1, 2, 3}) * Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0)) *
                         Matrix4x4::Scale({2, 2, 2});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(composed.m[c][r], m.m[c][r], 1e-6f);
}

// Three unequal angles and a vector with unlike components make a transposed matrix, which would
// turn the opposite way, show up as a mismatch.
TEST(Matrix4x4, RotateAgreesWithTheQuaternion) {
    Quaternion q = Quaternion::Euler(25, -70, 130);
    Vector3 v(0.3f, -2, 5);
    EXPECT_TRUE(Near(Matrix4x4::Rotate(q).MultiplyVector(v), q * v));
}

TEST(Matrix4x4, InverseUndoesAndSingularGivesIdentity) {
    Matrix4x4 m = Matrix4x4::TRS({10, -4, 250}, Quaternion::Euler(10, 200, -35), {0.5f, 3, 1});
    Matrix4x4 id = m * m.Inverse();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(id.m[c][r], c == r ? 1.0f : 0.0f, 1e-4f) << c << "," << r;
    Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    // The first `MultiplyPoint` divides by w, here 10, so the point comes back only if the
    // inverse's `MultiplyPoint` divides by its own w too.
    EXPECT_TRUE(Near(p.Inverse().MultiplyPoint(p.MultiplyPoint({1, 2, 10})), {1, 2, 10}, 1e-3f));
    // Zero scale on y flattens space and makes the determinant 0. No inverse exists, and the
    // fallback must be the exact identity, hence `EXPECT_EQ`.
    Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1}).Inverse();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(flat.m[c][r], c == r ? 1.0f : 0.0f);
    // The x translation sits in column 3, row 0, and transposing moves it to column 0, row 3.
    EXPECT_EQ(Matrix4x4::Translate({1, 2, 3}).Transposed().m[0][3], 1.0f);
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarToTheClipRange) {
    const float n = 0.5f, f = 100.0f, fov = 60.0f, aspect = 2.0f;
    Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, n, f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, n}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, f}).z, 1.0f, 1e-4f);
    // The field of view is vertical: 0.5 · tan 30° gives a half height of about 0.289, and the
    // aspect of 2 widens that to about 0.577 for x.
    float halfH = n * std::tan(fov * 0.5f * tg::Mathf::Deg2Rad);
    Vector3 corner = p.MultiplyPoint({halfH * aspect, halfH, n});  // top-right of the near plane
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    tg::Vector4 clip = p * tg::Vector4(0, 0, 7, 1);
    EXPECT_FLOAT_EQ(clip.w, 7.0f);  // ahead is +z: w grows with distance
    Matrix4x4 o = Matrix4x4::Orthographic(-2, 2, -1, 1, 0, 10);
    // x = 2 is the right edge, y = -1 the bottom and z = 10 the far plane, so each lands on the
    // end of its clip range.
    EXPECT_TRUE(Near(o.MultiplyPoint({2, -1, 10}), {1, -1, 1}));
}

TEST(Matrix4x4, LookAtPutsTheWorldInFrontOfTheCamera) {
    // A camera 10 m south of the origin looking north sees the origin 10 m ahead.
    EXPECT_TRUE(Near(Matrix4x4::LookAt({0, 0, -10}, Vector3::Forward(), Vector3::Up()).MultiplyPoint({0, 0, 0}), {0, 0, 10}));
    // Looking west from x = 5, world north (+z) is the camera's right.
    Matrix4x4 v = Matrix4x4::LookAt({5, 0, 0}, Vector3::Left(), Vector3::Up());
    EXPECT_TRUE(Near(v.MultiplyPoint({0, 0, 0}), {0, 0, 5}));
    // One metre north of the camera must come out as +1 on x; a mirrored view would give -1.
    EXPECT_TRUE(Near(v.MultiplyPoint({5, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Near(v.MultiplyPoint({5, 3, 0}), {0, 3, 0}));
}

TEST(Bounds, EncapsulateContainAndIntersect) {
    Bounds b({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(b.Contains({1, 1, 1}));   // the faces belong to the box
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    // Only the x maximum grows, from 1 to 3. The centre therefore moves to the middle of -1 and 3,
    // which is 1.
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_TRUE(Near(b.Min(), {-1, -1, -1}));
    EXPECT_TRUE(Near(b.Max(), {3, 1, 1}));
    EXPECT_TRUE(Near(b.center, {1, 0, 0}));
    EXPECT_TRUE(b.Intersects(Bounds({4, 0, 0}, {2, 2, 2})));   // touching faces
    // This box starts at x = 3.5, half a metre past the maximum of 3.
    EXPECT_FALSE(b.Intersects(Bounds({4.5f, 0, 0}, {2, 2, 2})));
}

TEST(Bounds, TransformedEnclosesTheTurnedBox) {
    Bounds b({1, 0, 0}, {2, 4, 6});
    Bounds yawed = b.Transformed(Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0)));
    // The yaw carries +x to -z, taking the centre with it, and swaps the x and z extents of 2 and
    // 6.
    EXPECT_TRUE(Near(yawed.center, {0, 0, -1}));
    EXPECT_TRUE(Near(yawed.Size(), {6, 4, 2}));
    Bounds cube({0, 0, 0}, {2, 2, 2});
    Bounds diamond = cube.Transformed(Matrix4x4::TRS({0, 5, 0}, Quaternion::Euler(0, 45, 0), {1, 1, 1}));
    // Turned by 45°, the square's diagonal lies along x and z: 2 · √2 = 2.828427.
    EXPECT_TRUE(Near(diamond.Size(), {2.828427f, 2, 2.828427f}));
    EXPECT_TRUE(Near(diamond.center, {0, 5, 0}));
}

TEST(Color, LerpLimitsTheFactor) {
    tg::Color c = tg::Color::Lerp(tg::Color::Black(), tg::Color::White(), 0.25f);
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    // Without the limit, a factor of 4 would give a red of 4 instead of 1.
    EXPECT_TRUE(tg::Color::Lerp(tg::Color::Black(), tg::Color::Red(), 4) == tg::Color::Red());
}

} // namespace
