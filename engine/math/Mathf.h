#pragma once
// Scalar helpers shared by engine and game. Angles in degrees.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tg::Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = std::numeric_limits<float>::epsilon();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

inline float Abs(float v) { return std::fabs(v); }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// sign(0) = +1.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline float Sin(float rad) { return std::sin(rad); }
inline float Cos(float rad) { return std::cos(rad); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Floor(float v) { return std::floor(v); }
// A whole float to int without undefined behaviour: NaN gives 0, values past the int range the
// nearest end of it.
inline int SaturateToInt(float whole) {
    if (!(whole == whole)) return 0;
    if (whole >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (whole < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}
inline int FloorToInt(float v) { return SaturateToInt(std::floor(v)); }
inline int CeilToInt(float v) { return SaturateToInt(std::ceil(v)); }
// Halves round to the even neighbour: 2.5 → 2, 3.5 → 4, −2.5 → −2.
inline float Round(float v) { return std::nearbyint(v); }
inline int RoundToInt(float v) { return SaturateToInt(std::nearbyint(v)); }

// Factor limited to 0 … 1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// (v − a)/(b − a) limited to 0 … 1; 0 when a == b.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Moves towards target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
// Wraps t into [0, length); 0 for a length that is not positive. A tiny negative t would round up
// to exactly `length` in float: that is the same place as 0 on the loop, and reads as 0.
inline float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = t - Floor(t / length) * length;
    return (r >= 0.0f && r < length) ? r : 0.0f;
}
inline float PingPong(float t, float length) { t = Repeat(t, length * 2.0f); return length - Abs(t - length); }
// Shortest difference between two angles, −180 … 180.
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
// Within max(1e-6 × max(|a|, |b|), 8 × float epsilon).
inline bool Approximately(float a, float b) {
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}
inline bool IsFinite(float v) { return std::isfinite(v); }

} // namespace tg::Mathf
