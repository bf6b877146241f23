#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace tg::synth {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;

// Deterministic noise: the same clip every run.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 1) {}
    float Next() {  // −1 … 1
        s ^= s << 13; s ^= s >> 17; s ^= s << 5;
        return static_cast<float>(s & 0xffffff) / 8388607.5f - 1.0f;
    }
    float Uniform() { return 0.5f * (Next() + 1.0f); }
};

// RBJ biquad.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    static Biquad Make(int type, float freq, float q) {
        Biquad f;
        float w = kTwoPi * std::min(freq, kRate * 0.45f) / kRate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
        float a0 = 1 + alpha;
        if (type == 0) {         // low-pass
            f.b0 = (1 - cw) / 2; f.b1 = 1 - cw; f.b2 = (1 - cw) / 2;
        } else if (type == 1) {  // high-pass
            f.b0 = (1 + cw) / 2; f.b1 = -(1 + cw); f.b2 = (1 + cw) / 2;
        } else {                 // band-pass, 0 dB peak
            f.b0 = alpha; f.b1 = 0; f.b2 = -alpha;
        }
        f.a1 = -2 * cw; f.a2 = 1 - alpha;
        f.b0 /= a0; f.b1 /= a0; f.b2 /= a0; f.a1 /= a0; f.a2 /= a0;
        return f;
    }
    float operator()(float x) {
        // Transposed direct form II.
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
Biquad LP(float f, float q = 0.707f) { return Biquad::Make(0, f, q); }
Biquad HP(float f, float q = 0.707f) { return Biquad::Make(1, f, q); }
Biquad BP(float f, float q) { return Biquad::Make(2, f, q); }

int Samples(float seconds) { return static_cast<int>(seconds * kRate); }

void Normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 1e-9f)
        for (float& v : s) v *= peak / m;
}

// Level as the ear hears it: the RMS after two first-order high-passes (150 Hz, 600 Hz) that
// follow the ear's falling sensitivity below 1 kHz. A low rumble and a hiss of the same power are
// not equally loud; this tells them apart.
float HeardRms(const std::vector<float>& s) {
    const float a1 = std::exp(-kTwoPi * 150 / kRate), a2 = std::exp(-kTwoPi * 600 / kRate);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double e = 0;
    for (float x : s) {
        y1 = a1 * (y1 + x - x1);
        x1 = x;
        y2 = a2 * (y2 + y1 - x2);
        x2 = y1;
        e += static_cast<double>(y2) * y2;
    }
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(e / static_cast<double>(s.size())));
}

// Scales a clip to a heard level (dB of full scale, see HeardRms), its peaks kept below `peak`.
void NormalizeHeard(std::vector<float>& s, float heardDb, float peak) {
    const float heard = HeardRms(s);
    if (heard <= 1e-9f) return;
    float g = std::pow(10.0f, heardDb / 20.0f) / heard, m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m * g > peak) g = peak / m;
    for (float& v : s) v *= g;
}

// Fades the first and last few milliseconds of a one-shot so it starts and ends without a click.
// The start is an S-shaped (raised cosine) rise, which has no corner of its own to click.
void Edges(std::vector<float>& s, float inMs = 1.0f, float outMs = 8.0f) {
    int a = std::min(static_cast<int>(s.size()), Samples(inMs / 1000)), b = std::min(static_cast<int>(s.size()), Samples(outMs / 1000));
    for (int i = 0; i < a; ++i) s[static_cast<size_t>(i)] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / a);
    for (int i = 0; i < b; ++i) s[s.size() - 1 - static_cast<size_t>(i)] *= static_cast<float>(i) / b;
}

// A seamless loop of `n` samples: `gen(i)` is evaluated for three periods and only the last is
// kept, so every filter inside has settled into its periodic state and the end joins the start.
// The generator must itself be periodic in n (its oscillators have whole cycles per period).
std::vector<float> Loop(int n, const std::function<float(int)>& gen) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < n; ++i) {
            float v = gen(i);
            if (pass == 2) out[static_cast<size_t>(i)] = v;
        }
    return out;
}

// Periodic noise for loops: a table of n samples read again each period.
std::vector<float> NoiseTable(int n, uint32_t seed) {
    Rng r(seed);
    std::vector<float> t(static_cast<size_t>(n));
    for (float& v : t) v = r.Next();
    return t;
}

// Whole cycles per loop: rounds a frequency so that it repeats exactly in n samples.
float Whole(float hz, int n) { return std::max(1.0f, std::round(hz * n / kRate)) * kRate / n; }

// ---- engine -------------------------------------------------------------------------------

// A four-cylinder engine near 3000 rpm: 100 firings per second. Each firing is a short pressure
// pulse exciting the exhaust's resonances; small per-cylinder differences give the lope, and a
// half-order component (one cylinder a little stronger) the throb. Played at pitch 0.5 it reads as
// idle, at 1.5 as high revs, because the firing rate carries the impression of speed.
std::vector<float> EngineLoop(int n) {
    const int period = 441;       // 100 Hz firing, exactly 441 samples
    auto noise = NoiseTable(n, 11);
    const float cyl[4] = {1.0f, 0.86f, 0.95f, 0.8f};
    Biquad body1 = BP(180, 1.6f), body2 = BP(420, 2.5f), body3 = BP(1250, 3.0f), low = LP(2600), dc = HP(28);
    float muffler = 0;
    return Loop(n, [&](int i) {
        int k = i % period, firing = (i / period) % 4;
        float t = static_cast<float>(k) / kRate;
        // The combustion pulse: a fast attack and a decay of about 3 ms, with exhaust noise.
        float pulse = cyl[firing] * (std::exp(-t / 0.0032f) - std::exp(-t / 0.0004f));
        float breath = noise[static_cast<size_t>(i)] * 0.16f * (0.35f + std::exp(-t / 0.006f));
        float x = pulse * 2.2f + breath;
        float y = body1(x) * 1.4f + body2(x) * 0.9f + body3(x) * 0.35f;
        // A low-order throb at the crankshaft rate (50 Hz) under the firing buzz.
        float ph = static_cast<float>(i) / kRate;
        y += 0.18f * std::sin(kTwoPi * 50.0f * ph) + 0.1f * std::sin(kTwoPi * 100.0f * ph + 0.7f);
        muffler += (low(y) - muffler) * 0.6f;
        return std::tanh(dc(muffler) * 1.8f);
    });
}

// ---- tyres, surfaces, wind ------------------------------------------------------------------

std::vector<float> TyreRoll(int n, const std::string& surface) {
    auto noise = NoiseTable(n, 21 + static_cast<uint32_t>(surface.size()) * 7);
    Rng grit(5 + static_cast<uint32_t>(surface[0]));
    // Sparse grit impulses (gravel stones, dirt clods), fixed per loop.
    std::vector<float> clicks(static_cast<size_t>(n), 0.0f);
    float clickRate = surface == "gravel" ? 420.0f : surface == "dirt" ? 90.0f : surface == "sand" ? 30.0f : surface == "grass" ? 25.0f : 12.0f;
    for (int c = 0; c < static_cast<int>(clickRate * 2); ++c) {
        int at = static_cast<int>(grit.Uniform() * (n - 1));
        float a = 0.3f + 0.7f * grit.Uniform();
        for (int j = 0; j < 220; ++j) {
            size_t idx = static_cast<size_t>((at + j) % n);
            clicks[idx] += a * std::exp(-j / 40.0f) * std::sin(j * (0.6f + grit.Uniform() * 0.1f));
        }
    }
    float lpF = 260, bpF = 900, bpQ = 0.8f, rumble = 1.0f, hiss = 0.25f, grain = 0.15f;
    if (surface == "gravel") { lpF = 500; bpF = 2400; bpQ = 0.9f; rumble = 0.7f; hiss = 0.35f; grain = 1.0f; }
    else if (surface == "grass") { lpF = 180; bpF = 1800; bpQ = 0.5f; rumble = 0.6f; hiss = 0.4f; grain = 0.25f; }
    else if (surface == "dirt") { lpF = 320; bpF = 1100; bpQ = 0.7f; rumble = 0.9f; hiss = 0.2f; grain = 0.6f; }
    else if (surface == "sand") { lpF = 220; bpF = 3200; bpQ = 0.4f; rumble = 0.5f; hiss = 0.6f; grain = 0.2f; }
    Biquad lp1 = LP(lpF), lp2 = LP(lpF), bp = BP(bpF, bpQ), clickBp = BP(bpF * 1.3f, 1.2f), dc = HP(30);
    // A slow swell (tread pattern) with whole cycles per loop.
    float swell = Whole(3.0f, n);
    auto out = Loop(n, [&](int i) {
        float x = noise[static_cast<size_t>(i)];
        float env = 0.85f + 0.15f * std::sin(kTwoPi * swell * i / kRate);
        float y = lp2(lp1(x)) * 3.0f * rumble + bp(x) * hiss + clickBp(clicks[static_cast<size_t>(i)]) * grain;
        return dc(y * env);
    });
    // Rolling sits under the engine on every surface: each clip is set by how loud it is heard,
    // not by its peak (peak-matched, the hiss of grass and sand was heard over the engine). Loose
    // ground rattles a little louder than asphalt; soft ground is the quietest.
    float heardDb = -27;
    if (surface == "gravel") heardDb = -23;
    else if (surface == "dirt") heardDb = -25;
    else if (surface == "grass" || surface == "sand") heardDb = -28;
    NormalizeHeard(out, heardDb, 0.8f);
    return out;
}

// Squeal: a rubber stick-slip tone near 1 kHz whose pitch wanders, with its harmonics and a
// rasp of band noise.
std::vector<float> TyreSqueal(int n) {
    auto noise = NoiseTable(n, 31);
    float f0 = Whole(980.0f, n), lfo1 = Whole(3.5f, n), lfo2 = Whole(11.0f, n), am = Whole(7.0f, n);
    Biquad rasp = BP(2100, 3.0f), air = HP(400);
    auto out = Loop(n, [&](int i) {
        float t = static_cast<float>(i) / kRate;
        // Phase of a frequency-modulated tone, integrated analytically (so it stays periodic).
        float dev1 = 45.0f, dev2 = 18.0f;
        float ph = kTwoPi * f0 * t - dev1 / lfo1 * std::cos(kTwoPi * lfo1 * t) - dev2 / lfo2 * std::cos(kTwoPi * lfo2 * t);
        float tone = std::sin(ph) + 0.45f * std::sin(2 * ph + 0.3f) + 0.2f * std::sin(3 * ph + 1.1f) + 0.08f * std::sin(5 * ph);
        float env = 0.75f + 0.25f * std::sin(kTwoPi * am * t);
        return air(tone * env * 0.7f + rasp(noise[static_cast<size_t>(i)]) * 1.2f);
    });
    Normalize(out, 0.75f);
    return out;
}

// Scrape: metal on concrete, noise through a few inharmonic panel resonances with jittered
// loudness.
std::vector<float> Scrape(int n) {
    auto noise = NoiseTable(n, 41);
    Rng r(43);
    std::vector<float> jitter(static_cast<size_t>(n));
    float j = 0.5f;
    for (float& v : jitter) { j += (r.Uniform() - j) * 0.0015f; v = j; }
    // Make the jitter periodic: blend its end back into its start.
    for (int i = 0; i < 2000; ++i) {
        float w = static_cast<float>(i) / 2000;
        jitter[static_cast<size_t>(n - 2000 + i)] = jitter[static_cast<size_t>(n - 2000 + i)] * (1 - w) + jitter[static_cast<size_t>(i)] * w;
    }
    Biquad m1 = BP(1180, 18), m2 = BP(2730, 22), m3 = BP(4150, 25), m4 = BP(620, 10), grind = LP(5000), dc = HP(120);
    auto out = Loop(n, [&](int i) {
        float x = noise[static_cast<size_t>(i)] * (0.4f + 1.2f * jitter[static_cast<size_t>(i)]);
        float y = m1(x) * 1.0f + m2(x) * 0.8f + m3(x) * 0.5f + m4(x) * 0.6f + grind(x) * 0.25f;
        return dc(y);
    });
    Normalize(out, 0.7f);
    return out;
}

std::vector<float> Wind(int n) {
    auto noise = NoiseTable(n, 51);
    float l1 = Whole(0.5f, n), l2 = Whole(1.25f, n);
    Biquad lp = LP(900), bp = BP(500, 0.9f);
    float cur = 500;
    auto out = Loop(n, [&](int i) {
        float t = static_cast<float>(i) / kRate;
        float gust = 0.6f + 0.25f * std::sin(kTwoPi * l1 * t) + 0.15f * std::sin(kTwoPi * l2 * t + 1.3f);
        // The howl's centre follows the gusts; retuning every 64 samples is plenty and cheap.
        if (i % 64 == 0) {
            cur = 350 + 500 * gust;
            float z1 = bp.z1, z2 = bp.z2;
            bp = BP(cur, 1.4f);
            bp.z1 = z1; bp.z2 = z2;
        }
        float x = noise[static_cast<size_t>(i)];
        return (lp(x) * 1.6f + bp(x) * 1.2f) * gust;
    });
    Normalize(out, 0.7f);
    return out;
}

std::vector<float> TurboWhistle(int n) {
    auto noise = NoiseTable(n, 61);
    float f0 = Whole(2600.0f, n), w = Whole(6.0f, n);
    Biquad breath = BP(5200, 2.0f);
    auto out = Loop(n, [&](int i) {
        float t = static_cast<float>(i) / kRate;
        float ph = kTwoPi * f0 * t - 25.0f / w * std::cos(kTwoPi * w * t);
        return std::sin(ph) * 0.8f + std::sin(2 * ph) * 0.12f + breath(noise[static_cast<size_t>(i)]) * 0.9f;
    });
    Normalize(out, 0.6f);
    return out;
}

std::vector<float> Boost(int n) {
    auto noise = NoiseTable(n, 71);
    float flutter = Whole(23.0f, n), low = Whole(55.0f, n);
    Biquad hiss = BP(1500, 0.7f), hiss2 = BP(4200, 1.2f), roar = LP(220), dc = HP(30);
    auto out = Loop(n, [&](int i) {
        float t = static_cast<float>(i) / kRate;
        float x = noise[static_cast<size_t>(i)];
        float f = 0.8f + 0.2f * std::sin(kTwoPi * flutter * t);
        return dc((hiss(x) * 1.2f + hiss2(x) * 0.6f) * f + roar(x) * 2.0f + 0.15f * std::sin(kTwoPi * low * t));
    });
    Normalize(out, 0.75f);
    return out;
}

// ---- one-shots -------------------------------------------------------------------------------

// Impacts: a body thump (a falling low tone), a crack of noise and, for harder hits, the ring of
// sheet metal and a rattle of loose bits.
float ImpactSeconds(int strength) { return strength == 0 ? 0.35f : strength == 1 ? 0.7f : 1.3f; }

std::vector<float> Impact(int n, int strength) {
    std::vector<float> out(static_cast<size_t>(n));
    Rng r(81 + static_cast<uint32_t>(strength));
    Biquad crack = LP(strength == 0 ? 2500.0f : 4500.0f), m1 = BP(730, 14), m2 = BP(1630, 18), m3 = BP(2970, 20), rattle = BP(3500, 2);
    float f0 = strength == 0 ? 140.0f : strength == 1 ? 95.0f : 70.0f, ph = 0;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float f = f0 * (0.55f + 0.45f * std::exp(-t / 0.05f));
        ph += kTwoPi * f / kRate;
        float thump = std::sin(ph) * std::exp(-t / (strength == 0 ? 0.05f : 0.09f + 0.03f * strength));
        float x = r.Next();
        float crackV = crack(x) * std::exp(-t / (0.008f + 0.006f * strength));
        float metal = (m1(x) + m2(x) * 0.8f + m3(x) * 0.5f) * std::exp(-t / (0.12f + 0.1f * strength)) * (strength == 0 ? 0.3f : 1.0f);
        float bits = 0;
        if (strength == 2) {
            // Debris: a few late clicks as pieces settle.
            float gate = r.Uniform() < 0.0015f * std::exp(-t / 0.5f) ? 1.0f : 0.0f;
            bits = rattle(gate * 8.0f) * 0.6f;
        }
        out[static_cast<size_t>(i)] = thump * 1.1f + crackV * 0.8f + metal * 1.6f + bits;
    }
    // A hit builds over a few milliseconds: started at full strength it would be a click, not a
    // knock.
    Edges(out, kImpactFadeInMs, 20);
    Normalize(out, strength == 0 ? 0.55f : strength == 1 ? 0.8f : 0.95f);
    return out;
}

std::vector<float> BlowOff(int n) {
    std::vector<float> out(static_cast<size_t>(n));
    Rng r(91);
    Biquad bp = BP(4000, 1.5f), hp = HP(700);
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        if (i % 32 == 0) {
            // The valve opens with a high hiss that falls as the pressure drops ("pssh").
            float f = 1500 + 5000 * std::exp(-t / 0.18f);
            float z1 = bp.z1, z2 = bp.z2;
            bp = BP(f, 1.5f);
            bp.z1 = z1; bp.z2 = z2;
        }
        float env = (1 - std::exp(-t / 0.004f)) * std::exp(-t / 0.16f);
        // A flutter as the valve chatters shut near the end.
        float chatter = 1.0f + 0.5f * std::sin(kTwoPi * 38 * t) * std::min(1.0f, t / 0.25f);
        out[static_cast<size_t>(i)] = hp(bp(r.Next()) * env * chatter * 3.0f);
    }
    Edges(out, 0.5f, 30);
    Normalize(out, 0.7f);
    return out;
}

float BackfireSeconds(int variant) { return 0.25f + 0.1f * variant; }

std::vector<float> Backfire(int n, int variant) {
    std::vector<float> out(static_cast<size_t>(n));
    Rng r(101 + static_cast<uint32_t>(variant));
    Biquad boom = LP(180 + 60.0f * variant), crack = HP(1200), body = BP(320 - 40.0f * variant, 2.0f);
    // One to three pops in quick succession.
    int pops = 1 + variant;
    for (int p = 0; p < pops; ++p) {
        int start = Samples(0.045f * p + 0.01f * r.Uniform());
        float amp = 1.0f - 0.25f * p;
        for (int i = start; i < n; ++i) {
            float t = static_cast<float>(i - start) / kRate;
            float x = r.Next();
            float v = boom(x) * 7.0f * std::exp(-t / 0.06f) + crack(x) * 0.9f * std::exp(-t / 0.006f) + body(x) * 2.5f * std::exp(-t / 0.03f);
            out[static_cast<size_t>(i)] += v * amp;
        }
    }
    for (float& v : out) v = std::tanh(v * 1.5f);
    Edges(out, 0.3f, 20);
    Normalize(out, 0.9f);
    return out;
}

// A pickup chime: two bright notes (B5 then E6) with a quick decay, a little square-ish.
std::vector<float> Coin(int n) {
    std::vector<float> out(static_cast<size_t>(n));
    const float notes[2] = {987.77f, 1318.51f};
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        int k = t < 0.07f ? 0 : 1;
        float tt = k == 0 ? t : t - 0.07f;
        float f = notes[k], ph = kTwoPi * f * tt;
        float tone = std::sin(ph) + 0.3f * std::sin(3 * ph) + 0.12f * std::sin(5 * ph);
        float env = (k == 0 ? std::exp(-tt / 0.05f) : std::exp(-tt / 0.14f)) * (1 - std::exp(-tt / 0.001f));
        out[static_cast<size_t>(i)] = tone * env;
    }
    Edges(out, 0.3f, 10);
    Normalize(out, 0.6f);
    return out;
}

// Applause: a crowd of claps (short bright noise bursts) swelling and fading over three seconds.
std::vector<float> Applause(int n) {
    std::vector<float> out(static_cast<size_t>(n));
    Rng r(111);
    const int clappers = 40;
    for (int c = 0; c < clappers; ++c) {
        float rate = 3.5f + 2.0f * r.Uniform();          // claps per second
        float tone = 900 + 1800 * r.Uniform();
        float pan = 0.6f + 0.4f * r.Uniform();
        float t = r.Uniform() / rate;
        while (t < 3.1f) {
            Biquad bp = BP(tone * (0.9f + 0.2f * r.Uniform()), 1.5f);
            int start = Samples(t);
            float crowd = std::min(1.0f, t / 0.35f) * std::min(1.0f, (3.1f - t) / 1.2f);
            for (int j = 0; j < Samples(0.03f) && start + j < n; ++j) {
                float e = std::exp(-j / (kRate * 0.006f));
                out[static_cast<size_t>(start + j)] += bp(r.Next()) * e * pan * crowd;
            }
            t += (1.0f / rate) * (0.85f + 0.3f * r.Uniform());
        }
    }
    Biquad warm = LP(6500);
    for (float& v : out) v = warm(v);
    Edges(out, 2, 40);
    Normalize(out, 0.7f);
    return out;
}

// Music: 120 bpm, four bars (exactly 8 s) of C–G–Am–F with a bass line, soft chord pads, an
// arpeggio and drums. Note tails that run past the end are wrapped into the start, so the loop
// is seamless.
constexpr float kMusicBeat = 60.0f / 120;   // s: 120 bpm

std::vector<float> Music(int n) {
    const float beat = kMusicBeat;
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    auto add = [&](int at, float v) { out[static_cast<size_t>(((at % n) + n) % n)] += v; };
    auto hz = [](int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); };
    const int roots[4] = {48, 43, 45, 41};                       // C2 G1 A1 F1
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    Rng r(121);
    for (int bar = 0; bar < 4; ++bar) {
        float barStart = bar * 4 * beat;
        // Bass: root on each beat, octave on the off-beats of beats 2 and 4; a plucked saw.
        for (int b = 0; b < 8; ++b) {
            int note = roots[bar] + ((b % 4 == 3) ? 12 : 0);
            float f = hz(note), start = barStart + b * beat * 0.5f;
            Biquad lp = LP(500, 1.2f);
            for (int i = 0; i < Samples(beat * 0.48f); ++i) {
                float t = static_cast<float>(i) / kRate;
                float saw = 2 * (f * t - std::floor(f * t + 0.5f));
                add(Samples(start) + i, lp(saw) * 0.32f * std::exp(-t / 0.25f));
            }
        }
        // Pads: the chord held for the bar, two slightly detuned triangle-ish voices per note.
        for (int k = 0; k < 3; ++k) {
            float f = hz(chords[bar][k]);
            for (int i = 0; i < Samples(4 * beat); ++i) {
                float t = static_cast<float>(i) / kRate;
                float env = std::min(1.0f, t / 0.3f) * std::min(1.0f, (4 * beat - t) / 0.4f);
                float v = std::sin(kTwoPi * f * t) + 0.5f * std::sin(kTwoPi * f * 1.004f * t) + 0.2f * std::sin(kTwoPi * 2 * f * t);
                add(Samples(barStart) + i, v * env * 0.045f);
            }
        }
        // Arpeggio in sixteenths: chord tones up an octave.
        for (int s = 0; s < 16; ++s) {
            int note = chords[bar][s % 3] + 12 + ((s % 8) >= 6 ? 12 : 0);
            float f = hz(note), start = barStart + s * beat * 0.25f;
            for (int i = 0; i < Samples(0.22f); ++i) {
                float t = static_cast<float>(i) / kRate;
                float ph = kTwoPi * f * t;
                float sq = std::sin(ph) + 0.33f * std::sin(3 * ph) + 0.2f * std::sin(5 * ph);
                add(Samples(start) + i, sq * 0.06f * std::exp(-t / 0.07f) * (1 - std::exp(-t / 0.002f)));
            }
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, closed hats on the eighths.
        for (int b = 0; b < 4; ++b) {
            float start = barStart + b * beat;
            if (b % 2 == 0) {
                float ph = 0;
                for (int i = 0; i < Samples(0.3f); ++i) {
                    float t = static_cast<float>(i) / kRate;
                    ph += kTwoPi * (50 + 110 * std::exp(-t / 0.03f)) / kRate;
                    add(Samples(start) + i, std::sin(ph) * 0.5f * std::exp(-t / 0.12f));
                }
            } else {
                Biquad bp = BP(1800, 0.8f);
                for (int i = 0; i < Samples(0.2f); ++i) {
                    float t = static_cast<float>(i) / kRate;
                    add(Samples(start) + i, (bp(r.Next()) * 0.5f + std::sin(kTwoPi * 190 * t) * 0.2f) * std::exp(-t / 0.06f));
                }
            }
            for (int h = 0; h < 2; ++h) {
                Biquad hp = HP(7000);
                float hs = start + h * beat * 0.5f;
                for (int i = 0; i < Samples(0.05f); ++i) {
                    float t = static_cast<float>(i) / kRate;
                    add(Samples(hs) + i, hp(r.Next()) * 0.12f * std::exp(-t / 0.012f));
                }
            }
        }
    }
    for (float& v : out) v = std::tanh(v * 1.2f);
    Normalize(out, 0.7f);
    return out;
}

std::vector<float> Click(int n) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        out[static_cast<size_t>(i)] = std::sin(kTwoPi * 1800 * t) * std::exp(-t / 0.006f);
    }
    Edges(out, 0.2f, 5);
    Normalize(out, 0.5f);
    return out;
}

std::vector<float> GlassBreak(int n) {
    std::vector<float> out(static_cast<size_t>(n));
    Rng r(131);
    Biquad shatter = HP(2500);
    // Many small tinkles: bright inharmonic pings scattered over a falling rate.
    for (int k = 0; k < 60; ++k) {
        float t0 = 0.6f * std::pow(r.Uniform(), 2.0f);
        float f = 2500 + 5500 * r.Uniform(), a = 0.3f + 0.7f * r.Uniform();
        for (int i = 0; i < Samples(0.15f); ++i) {
            float t = static_cast<float>(i) / kRate;
            int at = Samples(t0) + i;
            if (at >= n) break;
            out[static_cast<size_t>(at)] += a * std::sin(kTwoPi * f * t) * std::exp(-t / 0.03f) * 0.3f;
        }
    }
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        out[static_cast<size_t>(i)] += shatter(r.Next()) * std::exp(-t / 0.05f) * 1.2f;
    }
    Edges(out, 0.3f, 20);
    Normalize(out, 0.8f);
    return out;
}

// Each sound's length is set here, so a clip's length is known before it is made.
struct Entry {
    bool loop;
    int frames;
    std::function<std::vector<float>(int frames)> make;
};

const std::map<std::string, Entry>& Table() {
    static const std::map<std::string, Entry> t = {
        {"engine_loop", {true, kRate, EngineLoop}},   // 1 s
        {"tyre_roll_asphalt", {true, Samples(2.0f), [](int n) { return TyreRoll(n, "asphalt"); }}},
        {"tyre_roll_gravel", {true, Samples(2.0f), [](int n) { return TyreRoll(n, "gravel"); }}},
        {"tyre_roll_grass", {true, Samples(2.0f), [](int n) { return TyreRoll(n, "grass"); }}},
        {"tyre_roll_dirt", {true, Samples(2.0f), [](int n) { return TyreRoll(n, "dirt"); }}},
        {"tyre_roll_sand", {true, Samples(2.0f), [](int n) { return TyreRoll(n, "sand"); }}},
        {"tyre_squeal", {true, Samples(2.0f), TyreSqueal}},
        {"scrape", {true, Samples(2.0f), Scrape}},
        {"impact_light", {false, Samples(ImpactSeconds(0)), [](int n) { return Impact(n, 0); }}},
        {"impact_medium", {false, Samples(ImpactSeconds(1)), [](int n) { return Impact(n, 1); }}},
        {"impact_heavy", {false, Samples(ImpactSeconds(2)), [](int n) { return Impact(n, 2); }}},
        {"wind", {true, Samples(4.0f), Wind}},
        {"turbo_whistle", {true, Samples(1.0f), TurboWhistle}},
        {"blow_off", {false, Samples(0.6f), BlowOff}},
        {"backfire_1", {false, Samples(BackfireSeconds(0)), [](int n) { return Backfire(n, 0); }}},
        {"backfire_2", {false, Samples(BackfireSeconds(1)), [](int n) { return Backfire(n, 1); }}},
        {"backfire_3", {false, Samples(BackfireSeconds(2)), [](int n) { return Backfire(n, 2); }}},
        {"boost", {true, Samples(2.0f), Boost}},
        {"coin", {false, Samples(0.45f), Coin}},
        {"applause", {false, Samples(3.2f), Applause}},
        {"music_loop", {true, Samples(16 * kMusicBeat), Music}},   // four bars
        {"click", {false, Samples(0.05f), Click}},
        {"glass_break", {false, Samples(1.0f), GlassBreak}},
    };
    return t;
}

} // namespace

std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (auto& [k, v] : Table()) n.push_back("synth:" + k);
    return n;
}

bool Describe(const std::string& name, int& frames, bool& loopable) {
    auto it = Table().find(name);
    if (it == Table().end()) return false;
    frames = it->second.frames;
    loopable = it->second.loop;
    return true;
}

bool Make(const std::string& name, std::vector<float>& out, bool& loopable) {
    auto it = Table().find(name);
    if (it == Table().end()) return false;
    out = it->second.make(it->second.frames);
    loopable = it->second.loop;
    return true;
}

} // namespace tg::synth
