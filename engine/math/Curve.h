#pragma once
// Keyframed float curves, 2D noise and the one seedable random generator.

#include <cstdint>
#include <vector>

namespace tg {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
};

// Cubic Hermite between keys, held flat before the first and after the last key. An empty curve
// evaluates to 0. Keys are kept sorted by time.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    float Evaluate(float time) const;
    void AddKey(Keyframe k);
    const std::vector<Keyframe>& Keys() const { return m_Keys; }
    int Length() const { return static_cast<int>(m_Keys.size()); }

    // A straight line from (t0, v0) to (t1, v1) with matching tangents.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);
    // Keys through the points with tangents that give a smooth (Catmull-Rom like) curve.
    static AnimationCurve Smooth(const std::vector<std::pair<float, float>>& points);

private:
    std::vector<Keyframe> m_Keys;
};

// Two-dimensional Perlin noise with values about 0 … 1.
float PerlinNoise(float x, float y);

// The game's one random generator. Deterministic for a seed; the runner seeds it with --seed.
class Random {
public:
    static void InitState(uint64_t seed);
    static float Value();                         // [0, 1]
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
private:
    static uint64_t s_State;
};

} // namespace tg
