/*
 * Gives the maths tests tolerance checks that return a gtest `AssertionResult`, so a failed
 * `EXPECT_TRUE` shows the values and not just "false". The stream operators sit in namespace `tg`,
 * where argument-dependent lookup finds them for the messages.
 */
#pragma once
// Component-wise closeness checks that print both values on failure.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/math/Quaternion.h"

namespace tg {
inline std::ostream& operator<<(std::ostream& os, Vector3 v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
} // namespace tg

inline ::testing::AssertionResult Near(tg::Vector3 a, tg::Vector3 b, float tol = 1e-4f) {
    // The limit is inclusive, so a tolerance of 0 asks for exact equality. A NaN component fails,
    // because comparisons with NaN are false.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not within " << tol << " of " << b;
}

// Same rotation: q and −q count as equal.
inline ::testing::AssertionResult SameRotation(const tg::Quaternion& a, const tg::Quaternion& b, float tolDeg = 0.01f) {
    float angle = tg::Quaternion::Angle(a, b);
    if (angle <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << angle << " degrees";
}

// Angles in degrees equal on the circle (359.9999 matches 0).
inline ::testing::AssertionResult SameAngles(tg::Vector3 a, tg::Vector3 b, float tolDeg = 0.01f) {
    auto close = [tolDeg](float p, float q) {
        // Whole turns drop out first: 330 against -30 differs by 360, which becomes 0. The next
        // line then measures the shorter way round.
        float d = std::fmod(std::fabs(p - q), 360.0f);
        return std::fmin(d, 360.0f - d) <= tolDeg;
    };
    if (close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "angles " << a << " are not " << b;
}
