// Costs of the math the game runs per wheel and per object every step: rotations, matrices,
// curve look-ups and noise.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/math/Curve.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"

using namespace tg;

// Times single math operations in tight loops, one benchmark per operation, without an engine or
// scene. Inputs are prepared before the loop, and results go to DoNotOptimize so the compiler
// cannot discard the work. Where an input changes between iterations, that small update is timed
// too.
static void BM_QuaternionRotateVector(benchmark::State& state) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    Vector3 v(1, 2, 3);
    for (auto _ : state) {
        // Feeding the result back makes each rotation wait for the previous one, so this measures
        // latency; a rotation keeps the vector's length, so the values don't grow.
        v = q * v;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_QuaternionRotateVector);

static void BM_EulerRoundTrip(benchmark::State& state) {
    float a = 0;
    for (auto _ : state) {
        Vector3 e = Quaternion::Euler(a, 2 * a, 3 * a).EulerAngles();
        benchmark::DoNotOptimize(e);
        a += 0.37f;
    }
}
BENCHMARK(BM_EulerRoundTrip);

static void BM_LookRotation(benchmark::State& state) {
    Vector3 f(0.3f, -0.2f, 1);
    for (auto _ : state) {
        Quaternion q = Quaternion::LookRotation(f, Vector3::Up());
        benchmark::DoNotOptimize(q);
        f.x += 1e-6f;
    }
}
BENCHMARK(BM_LookRotation);

static void BM_Slerp(benchmark::State& state) {
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(30, 140, 5);
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quaternion::Slerp(a, b, t));
        // t climbs from 0 in steps of 0.001 and restarts once it has passed 1, so the sweep covers
        // the whole range.
        t = t > 1 ? 0 : t + 1e-3f;
    }
}
BENCHMARK(BM_Slerp);

static void BM_TrsTimesParent(benchmark::State& state) {
    Matrix4x4 parent = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(5, 6, 7), {1, 1, 1});
    Quaternion q = Quaternion::Euler(10, 20, 30);
    for (auto _ : state) {
        Matrix4x4 world = parent * Matrix4x4::TRS({0, 1, 0}, q, {1, 1, 1});
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_TrsTimesParent);

static void BM_MatrixInverse(benchmark::State& state) {
    // The unequal scale means the inverse is not just a transposed rotation with a negated offset.
    Matrix4x4 m = Matrix4x4::TRS({10, -4, 250}, Quaternion::Euler(10, 200, -35), {0.5f, 3, 1});
    for (auto _ : state) benchmark::DoNotOptimize(m.Inverse());
}
BENCHMARK(BM_MatrixInverse);

static void BM_CurveEvaluate(benchmark::State& state) {
    // A torque curve of `range(0)` points, looked up at sweeping revolutions.
    std::vector<std::pair<float, float>> pts;
    // Keys are 8000 / n apart: 4 points lie at 0, 2000, 4000 and 6000 with values 100 to 160,
    // while 32 points lie 250 apart with values cycling through 100 to 220.
    for (int i = 0; i < state.range(0); ++i) pts.push_back({i * 8000.0f / state.range(0), 100.0f + (i % 7) * 20.0f});
    AnimationCurve c = AnimationCurve::Smooth(pts);
    float rpm = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.Evaluate(rpm));
        // The sweep runs to just past 8000 before restarting, so it also looks up revolutions
        // beyond the last key, which is 6000 for 4 points and 7750 for 32.
        rpm = rpm > 8000 ? 0 : rpm + 13.7f;
    }
}
BENCHMARK(BM_CurveEvaluate)->Arg(4)->Arg(32);

static void BM_PerlinNoise(benchmark::State& state) {
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PerlinNoise(x, x * 0.7f));
        x += 0.013f;
    }
}
BENCHMARK(BM_PerlinNoise);

static void BM_RandomValue(benchmark::State& state) {
    // A fixed seed starts the generator from the same state on each run.
    Random::InitState(1);
    for (auto _ : state) benchmark::DoNotOptimize(Random::Value());
}
BENCHMARK(BM_RandomValue);

static void BM_BoundsTransformed(benchmark::State& state) {
    Bounds b({0, 1, 0}, {2, 1.5f, 4.5f});
    Matrix4x4 m = Matrix4x4::TRS({5, 0, 9}, Quaternion::Euler(3, 47, 1), {1, 1, 1});
    for (auto _ : state) benchmark::DoNotOptimize(b.Transformed(m));
}
BENCHMARK(BM_BoundsTransformed);

BENCHMARK_MAIN();
