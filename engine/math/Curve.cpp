// Keyframe curves, 2D gradient noise and the game's random generator.

#include "engine/math/Curve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/Mathf.h"

namespace tg {
namespace {

bool KeyUsable(const Keyframe& k) { return std::isfinite(k.time) && std::isfinite(k.value); }

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

} // namespace

// ---- AnimationCurve -------------------------------------------------------------------------

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_Keys(std::move(keys)) {
    // A key without a finite time or value cannot be placed or evaluated: dropped, so content with
    // a bad number degrades to a curve through the remaining keys. Equal times are kept in the
    // given order and make a step.
    m_Keys.erase(std::remove_if(m_Keys.begin(), m_Keys.end(), [](const Keyframe& k) { return !KeyUsable(k); }),
                 m_Keys.end());
    std::stable_sort(m_Keys.begin(), m_Keys.end(), EarlierKey);
}

void AnimationCurve::AddKey(Keyframe k) {
    if (!KeyUsable(k)) return;
    auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), k, EarlierKey);
    if (it != m_Keys.end() && it->time == k.time)
        *it = k;  // one key per time: a new key at an existing time replaces it
    else
        m_Keys.insert(it, k);
}

float AnimationCurve::Evaluate(float time) const {
    if (m_Keys.empty()) return 0.0f;
    if (std::isnan(time)) return m_Keys.front().value;
    if (time <= m_Keys.front().time) return m_Keys.front().value;
    if (time >= m_Keys.back().time) return m_Keys.back().value;
    // First key strictly after `time`; the segment starts at the key before it. Never the first
    // key, since time > front().time here.
    auto hi = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *hi;
    const Keyframe& k0 = *(hi - 1);
    float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return k1.value;
    // An infinite tangent is a step: hold the earlier value until the next key.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    float s = (time - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite basis; tangents are slopes per second, so they scale by the segment length.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0.0f, 0.0f}, {t1, value, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Smooth(const std::vector<std::pair<float, float>>& points) {
    // Monotone cubic tangents (Fritsch–Carlson): a Catmull-Rom-like curve through the points that
    // never overshoots them. Designers give torque, grip and damage curves as a few points; a curve
    // that bulged above a peak or dipped below zero between points would hand the game values
    // nobody wrote down.
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (const auto& [t, v] : points) keys.push_back({t, v, 0.0f, 0.0f});
    AnimationCurve sorted(std::move(keys));
    std::vector<Keyframe>& k = sorted.m_Keys;
    size_t n = k.size();
    if (n < 2) return sorted;
    std::vector<float> secant(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        float dt = k[i + 1].time - k[i].time;
        secant[i] = dt > 0.0f ? (k[i + 1].value - k[i].value) / dt : 0.0f;
    }
    std::vector<float> tangent(n);
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        tangent[i] = (secant[i - 1] * secant[i] <= 0.0f) ? 0.0f : 0.5f * (secant[i - 1] + secant[i]);
    for (size_t i = 0; i + 1 < n; ++i) {
        if (secant[i] == 0.0f) {
            tangent[i] = 0.0f;
            tangent[i + 1] = 0.0f;
            continue;
        }
        float a = tangent[i] / secant[i];
        float b = tangent[i + 1] / secant[i];
        float h = a * a + b * b;
        if (h > 9.0f) {  // outside the monotone region: scale both back onto its circle
            float tau = 3.0f / std::sqrt(h);
            tangent[i] = tau * a * secant[i];
            tangent[i + 1] = tau * b * secant[i];
        }
    }
    for (size_t i = 0; i < n; ++i) k[i].inTangent = k[i].outTangent = tangent[i];
    return sorted;
}

// ---- Perlin noise ---------------------------------------------------------------------------

namespace {

// A fixed permutation of 0 … 255, shuffled once with a fixed seed so the noise field is the same
// in every run and on every machine.
struct Permutation {
    std::array<uint8_t, 512> p{};
    Permutation() {
        std::array<uint8_t, 256> base{};
        for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
        uint64_t s = 0x9E3779B97F4A7C15ull;
        for (int i = 255; i > 0; --i) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            int j = static_cast<int>(s % static_cast<uint64_t>(i + 1));
            std::swap(base[i], base[j]);
        }
        for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
    }
};

const Permutation& Perm() {
    static const Permutation perm;
    return perm;
}

// Eight gradients spaced evenly on a circle of radius √2, which keeps the raw noise within −1 … 1.
float Grad(int hash, float x, float y) {
    constexpr float r = 1.41421356f;
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return r * x;
        case 5: return -r * x;
        case 6: return r * y;
        default: return -r * y;
    }
}

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Lattice cell of v wrapped to 0 … 255 (the permutation repeats every 256 cells) and the fraction
// within it. Done in double so very large inputs never overflow an int.
int Cell(float v, float& frac) {
    double f = std::floor(static_cast<double>(v));
    frac = static_cast<float>(static_cast<double>(v) - f);
    double wrapped = f - 256.0 * std::floor(f / 256.0);
    return static_cast<int>(wrapped) & 255;
}

} // namespace

float PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const auto& p = Perm().p;
    float fx, fy;
    int xi = Cell(x, fx);
    int yi = Cell(y, fy);
    float u = Fade(fx), v = Fade(fy);
    int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
    int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    float x1 = Mathf::LerpUnclamped(Grad(aa, fx, fy), Grad(ba, fx - 1.0f, fy), u);
    float x2 = Mathf::LerpUnclamped(Grad(ab, fx, fy - 1.0f), Grad(bb, fx - 1.0f, fy - 1.0f), u);
    float n = Mathf::LerpUnclamped(x1, x2, v);  // about −1 … 1
    return Mathf::Clamp01(0.5f * (n + 1.0f));
}

// ---- Random ---------------------------------------------------------------------------------

// A permuted congruential generator (64-bit state, 32-bit output with a random rotation). One
// multiply and a few shifts per number, and much better low bits than a plain congruential one.
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

uint64_t Mix(uint64_t z) {  // spreads nearby seeds (1, 2, 3 …) over the whole state space
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Next(uint64_t& state) {
    uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

} // namespace

// Until the runner seeds it, the generator starts as if seeded with 0: every run is reproducible.
uint64_t Random::s_State = Mix(0);

void Random::InitState(uint64_t seed) { s_State = Mix(seed); }

float Random::Value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 − 1 makes both 0 and 1 reachable.
    return static_cast<float>(Next(s_State) >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely: drop the few raw values below 2^32 mod span.
    uint32_t threshold = (0u - span) % span;
    uint32_t r;
    do r = Next(s_State);
    while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + (r % span));
}

} // namespace tg
