// Sound sources, the synthesised clips and the device path through OpenAL's loopback.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/backends/OpenAlAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineWorld.h"

namespace tg {
namespace {

std::shared_ptr<AudioClip> Sine(float hz, float seconds, int rate = 44100) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / rate);
    return AudioClip::FromSamples("sine", std::move(s), rate, true);
}

class AudioTest : public testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.scene = "audio", .quiet = true});
        listener = GameObject::Create("Listener");
        listener->AddComponent<AudioListener>();
    }
    AudioSource* Source(Vector3 at, std::shared_ptr<AudioClip> clip) {
        GameObject* go = GameObject::Create("Source");
        go->transform().SetPosition(at);
        auto* s = go->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = AudioClipRef(std::move(clip));
        return s;
    }
    GameObject* listener = nullptr;
};

TEST_F(AudioTest, PlayStateAdvancesWithTimeAndPitch) {
    struct Row { const char* name; bool loop; float pitch; float seconds; bool playing; };
    const Row rows[] = {
        {"a one-second clip still plays at 0.9 s", false, 1, 0.9f, true},
        {"and has ended at 1.1 s", false, 1, 1.1f, false},
        {"pitch 2 ends it in half the time", false, 2, 0.6f, false},
        {"pitch 0.5 stretches it", false, 0.5f, 1.5f, true},
        {"a looping clip goes on", true, 1, 3.3f, true},
    };
    for (const Row& r : rows) {
        AudioSource* s = Source({}, Sine(440, 1.0f));
        s->loop = r.loop;
        s->pitch = r.pitch;
        s->Play();
        for (float t = 0; t < r.seconds - 1e-4f; t += 0.1f) AudioMixer::Update(0.1f);
        EXPECT_EQ(s->isPlaying(), r.playing) << r.name;
        s->Stop();
    }
}

TEST_F(AudioTest, ClipsAndOneShotsBecomeVoices) {
    AudioSource* empty = Source({}, nullptr);
    empty->Play();
    EXPECT_FALSE(empty->isPlaying()) << "nothing to play";
    AudioSource* s = Source({}, Sine(440, 0.5f));
    s->PlayOneShot(AudioClipRef(Sine(880, 0.2f)), 0.5f);
    AudioMixer::Update(0.05f);
    ASSERT_EQ(AudioMixer::voices().size(), 1u);
    EXPECT_NEAR(AudioMixer::voices()[0].gain, 0.5f, 1e-4f);
    AudioMixer::Update(0.2f);
    EXPECT_TRUE(AudioMixer::voices().empty()) << "the one-shot ended";
    AudioSource::PlayClipAtPoint(AudioClipRef(Sine(220, 0.3f)), {0, 0, 5});
    AudioMixer::Update(0.01f);
    ASSERT_EQ(AudioMixer::voices().size(), 1u);
    EXPECT_TRUE(AudioMixer::voices()[0].positional);
}

TEST_F(AudioTest, VolumeFallsWithDistanceForPositionalSoundsOnly) {
    AudioSource* near = Source({0, 0, 1}, Sine(440, 1));
    AudioSource* far = Source({0, 0, 40}, Sine(440, 1));
    AudioSource* flat = Source({0, 0, 40}, Sine(440, 1));
    near->spatialBlend = far->spatialBlend = 1;
    near->minDistance = far->minDistance = flat->minDistance = 2;
    for (auto* s : {near, far, flat}) s->Play();
    AudioListener::SetVolume(0.5f);
    AudioMixer::Update(0.01f);
    auto gain = [](AudioSource* s) {
        for (auto& v : AudioMixer::voices())
            if (v.clip == s->clip.shared()) return v.gain;
        return -1.0f;
    };
    EXPECT_NEAR(gain(near), 0.5f, 1e-4f);
    EXPECT_NEAR(gain(far), 0.5f * 2 / 40, 1e-4f);
    EXPECT_NEAR(gain(flat), 0.5f, 1e-4f);
    AudioListener::SetVolume(std::nanf(""));
    EXPECT_EQ(AudioListener::volume(), 0.5f);
}

// A sound whose gain comes to 0 is silent on every device, so it gets no voice (and takes no
// device source); its playhead runs on, and once it can be heard again its voice carries on
// from there. A distant sound with the inverse rolloff is quiet, not silent: it keeps its voice.
TEST_F(AudioTest, SilentSoundsGetNoVoiceAndComeBackWhereTheyPlay) {
    struct Row {
        const char* name;
        void (*silence)(AudioSource&);
        void (*restore)(AudioSource&);
    };
    const Row rows[] = {
        {"muted", [](AudioSource& s) { s.mute = true; }, [](AudioSource& s) { s.mute = false; }},
        {"at volume 0", [](AudioSource& s) { s.volume = 0; }, [](AudioSource& s) { s.volume = 1; }},
        {"its group at 0", [](AudioSource&) { AudioMixer::SetGroupLevel(AudioGroup::Engine, 0); },
         [](AudioSource&) { AudioMixer::SetGroupLevel(AudioGroup::Engine, kEngineLevel); }},
        {"the listener at 0", [](AudioSource&) { AudioListener::SetVolume(0); }, [](AudioSource&) { AudioListener::SetVolume(1); }},
        {"beyond a linear rolloff", [](AudioSource& s) { s.transform().SetPosition({0, 0, 60}); },
         [](AudioSource& s) { s.transform().SetPosition({0, 0, 10}); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AudioSource* s = Source({0, 0, 10}, Sine(440, 2));
        s->loop = true;
        s->group = AudioGroup::Engine;
        s->spatialBlend = 1;
        s->rolloff = AudioRolloff::Linear;
        s->maxDistance = 50;
        s->Play();
        AudioMixer::Update(0.1f);
        ASSERT_EQ(AudioMixer::voices().size(), 1u);
        const uint64_t key = AudioMixer::voices()[0].key;
        r.silence(*s);
        AudioMixer::Update(0.1f);
        EXPECT_TRUE(AudioMixer::voices().empty());
        EXPECT_TRUE(s->isPlaying());
        r.restore(*s);
        AudioMixer::Update(0.1f);
        ASSERT_EQ(AudioMixer::voices().size(), 1u);
        EXPECT_EQ(AudioMixer::voices()[0].key, key) << "the same sound";
        EXPECT_NEAR(AudioMixer::voices()[0].time, 0.2f, 1e-5f) << "its playhead ran on while it was silent";
        EXPECT_GT(AudioMixer::voices()[0].gain, 0.0f);
        DestroyImmediate(&s->gameObject());
    }
    AudioSource* far = Source({0, 0, 5000}, Sine(440, 2));
    far->spatialBlend = 1;
    far->Play();
    AudioSource* quiet = Source({0, 0, 1}, Sine(440, 2));
    quiet->PlayOneShot(AudioClipRef(Sine(880, 1)), 0.0f);
    AudioMixer::Update(0.1f);
    ASSERT_EQ(AudioMixer::voices().size(), 1u) << "the distant sound only; a one-shot at volume 0 is silent";
    EXPECT_NEAR(AudioMixer::voices()[0].gain, 1.0f / 500, 1e-6f);
}

// Sound names from content are content names: a path out of the content folder is refused with
// an error before any file is opened (an endless device, a system file).
TEST(ClipNames, PathsOutOfTheContentFolderAreRefused) {
    for (const char* name : {"../../../../../../../../dev/zero", "/etc/passwd", "sounds/../../../etc/passwd"}) {
        SCOPED_TRACE(name);
        LogRecorder log;
        AudioClip::ClearCache();
        EXPECT_EQ(AudioClip::Find(name), nullptr);
        EXPECT_TRUE(log.Contains("a sound is named by its path inside the content folder"));
    }
    AudioClip::ClearCache();
}

TEST(SynthTest, EverySynthesisedClipIsAudibleAndClean) {
    for (const std::string& name : AudioClip::SynthNames()) {
        auto c = AudioClip::Synthesize(name);
        ASSERT_TRUE(c) << name;
        ASSERT_GT(c->length(), 0.04f) << name;
        // Made on first use, as long as it said it would be before.
        EXPECT_FALSE(c->samplesMade()) << name;
        const int frames = c->frames();
        const std::vector<float>& samples = c->samples();
        EXPECT_TRUE(c->samplesMade()) << name;
        EXPECT_EQ(static_cast<int>(samples.size()), frames) << name;
        EXPECT_EQ(c->frames(), frames) << name;
        float peak = 0, energy = 0;
        for (float v : samples) {
            ASSERT_TRUE(std::isfinite(v)) << name;
            peak = std::max(peak, std::fabs(v));
            energy += v * v;
        }
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(std::sqrt(energy / samples.size()), 0.02f) << name << " is too quiet";
        if (c->loopable) {
            // The loop point joins without a click: the jump there is like any other step.
            float jump = std::fabs(samples.front() - samples.back()), typical = 0;
            for (size_t i = 1; i < samples.size(); ++i) typical = std::max(typical, std::fabs(samples[i] - samples[i - 1]));
            EXPECT_LE(jump, typical * 1.01f + 1e-4f) << name;
        } else {
            EXPECT_LT(std::fabs(samples.back()), 0.01f) << name << " ends with a click";
        }
    }
    EXPECT_EQ(AudioClip::Synthesize("synth:nothing"), nullptr);
}

// Renders `seconds` of the current voices through OpenAL's loopback device.
std::vector<float> Render(OpenAlAudio& al, float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * 44100) * 2);
    al.Sync();
    al.RenderLoopback(out.data(), static_cast<int>(out.size() / 2));
    return out;
}

double ChannelEnergy(const std::vector<float>& lr, int ch) {
    double e = 0;
    for (size_t i = static_cast<size_t>(ch); i < lr.size(); i += 2) e += lr[i] * lr[i];
    return e;
}

int ZeroCrossings(const std::vector<float>& lr, int ch) {
    int n = 0;
    for (size_t i = static_cast<size_t>(ch) + 2; i < lr.size(); i += 2) n += (lr[i - 2] < 0) != (lr[i] < 0);
    return n;
}

TEST_F(AudioTest, LoopbackPlacesSoundsAndHonoursPitch) {
    OpenAlAudio al(true);
    if (!al.ok()) GTEST_SKIP() << "no OpenAL loopback: " << al.error();

    AudioSource* left = Source({-5, 0, 0}, Sine(440, 1));
    left->spatialBlend = 1;
    left->loop = true;
    left->minDistance = 10;
    left->Play();
    AudioMixer::Update(0.01f);
    auto lr = Render(al, 0.25f);
    double l = ChannelEnergy(lr, 0), r = ChannelEnergy(lr, 1);
    EXPECT_GT(l, 2 * r) << "a source to the left is louder in the left channel";
    left->Stop();

    AudioSource* tone = Source({0, 0, 0}, Sine(441, 1));
    tone->loop = true;
    tone->Play();
    AudioMixer::Update(0.01f);
    int base = ZeroCrossings(Render(al, 0.5f), 0);
    tone->pitch = 2;
    tone->SetTime(0);
    AudioMixer::Update(0.01f);
    int up = ZeroCrossings(Render(al, 0.5f), 0);
    ASSERT_GT(base, 300);
    EXPECT_NEAR(static_cast<double>(up) / base, 2.0, 0.05) << "pitch 2 doubles the frequency";
}

// A synthesised clip is made when a device first plays it: until then its source plays and ends by
// the length the clip has from the start, so a headless level never makes its music or applause.
TEST_F(AudioTest, ASynthesisedClipIsMadeWhenADeviceFirstPlaysIt) {
    const std::shared_ptr<AudioClip> applause = AudioClip::Synthesize("synth:applause");
    ASSERT_TRUE(applause);
    EXPECT_NEAR(applause->length(), 3.2f, 1e-3f);
    AudioSource* s = Source({}, applause);
    s->Play();
    for (int i = 0; i < 31; ++i) AudioMixer::Update(0.1f);   // the first frame holds the playhead
    EXPECT_TRUE(s->isPlaying()) << "3.0 s into a 3.2 s clip";
    AudioMixer::Update(0.3f);
    EXPECT_FALSE(s->isPlaying()) << "and over at 3.3 s";
    EXPECT_FALSE(applause->samplesMade()) << "nothing has asked for its samples";

    OpenAlAudio al(true);
    if (!al.ok()) GTEST_SKIP() << "no OpenAL loopback: " << al.error();
    s->Play();
    AudioMixer::Update(0.01f);
    const auto lr = Render(al, 0.5f);
    EXPECT_TRUE(applause->samplesMade());
    EXPECT_GT(ChannelEnergy(lr, 0), 1e-4) << "and it is heard";
}

// A clip assigned to a playing source is heard at once, from its start, without a new Play: the
// device drops the old sound in the same frame (a tyre source switching from rolling to squeal).
TEST_F(AudioTest, AClipChangeOnAPlayingSourceIsHeardAtOnce) {
    OpenAlAudio al(true);
    if (!al.ok()) GTEST_SKIP() << "no OpenAL loopback: " << al.error();
    AudioSource* s = Source({}, Sine(441, 1));
    s->loop = true;
    s->Play();
    AudioMixer::Update(0.01f);
    const int low = ZeroCrossings(Render(al, 0.25f), 0);
    AudioMixer::Update(0.25f);
    s->clip = AudioClipRef(Sine(1764, 1));
    AudioMixer::Update(0.01f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f) << "the new clip starts at its beginning";
    const int high = ZeroCrossings(Render(al, 0.25f), 0);
    ASSERT_GT(low, 150);
    EXPECT_NEAR(static_cast<double>(high) / low, 4.0, 0.1) << "the new clip sounds, not the old one";
    EXPECT_EQ(al.activeSources(), 1) << "the old sound was let go";
}

// A tyre going from rolling to squeal and back to silence makes no click: the new clip cuts in
// where its wave crosses zero while the old one fades, and a stopped sound fades out over the
// next few milliseconds instead of being cut off.
TEST_F(AudioTest, ASwitchedOrStoppedLoopFadesWithoutAClick) {
    OpenAlAudio al(true);
    if (!al.ok()) GTEST_SKIP() << "no OpenAL loopback: " << al.error();
    AudioSource* s = Source({}, AudioClip::Synthesize("synth:tyre_roll_asphalt"));
    s->loop = true;
    s->volume = 0.8f;
    s->Play();
    constexpr int kFrame = 882;   // 20 ms
    std::vector<float> left;
    for (int f = 0; f < 30; ++f) {
        if (f == 10) s->clip = AudioClipRef(AudioClip::Synthesize("synth:tyre_squeal"));
        if (f == 20) s->Stop();
        AudioMixer::Update(0.02f);
        const auto lr = Render(al, kFrame / 44100.0f);
        for (size_t i = 0; i < lr.size(); i += 2) left.push_back(lr[i]);
    }
    auto maxStep = [&](int from, int to) {
        float m = 0;
        for (int i = from + 1; i < to; ++i) m = std::max(m, std::fabs(left[static_cast<size_t>(i)] - left[static_cast<size_t>(i - 1)]));
        return m;
    };
    auto peak = [&](int from, int to) {
        float m = 0;
        for (int i = from; i < to; ++i) m = std::max(m, std::fabs(left[static_cast<size_t>(i)]));
        return m;
    };
    const float steady = std::max(maxStep(2 * kFrame, 9 * kFrame), maxStep(12 * kFrame, 19 * kFrame));
    EXPECT_LE(maxStep(10 * kFrame - 64, 10 * kFrame + 64), steady) << "the switch steps further than either sound ever does";
    EXPECT_GT(peak(20 * kFrame, 20 * kFrame + 64), 0.3f * peak(18 * kFrame, 20 * kFrame)) << "cut off at once";
    EXPECT_LE(maxStep(20 * kFrame - 64, 20 * kFrame + 64), steady);
    EXPECT_EQ(peak(22 * kFrame, 30 * kFrame), 0.0f) << "and then silent";
}

// A sound started in a frame starts at its first sample in that frame, whatever the frame's
// length: the device is never asked to begin inside it (where a one-shot's first milliseconds,
// its soft start, would be skipped and it would begin with a click).
TEST_F(AudioTest, SoundsStartedInAFrameStartAtTheirFirstSample) {
    struct Row { const char* name; void (*start)(AudioSource*, std::shared_ptr<AudioClip>); };
    const Row rows[] = {
        {"Play", [](AudioSource* s, std::shared_ptr<AudioClip>) { s->Play(); }},
        {"PlayOneShot", [](AudioSource* s, std::shared_ptr<AudioClip> c) { s->PlayOneShot(AudioClipRef(c)); }},
        {"PlayClipAtPoint", [](AudioSource*, std::shared_ptr<AudioClip> c) { AudioSource::PlayClipAtPoint(AudioClipRef(c), {0, 0, 2}); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AudioMixer::Clear();
        auto clip = Sine(440, 1);
        AudioSource* s = Source({}, clip);
        r.start(s, clip);
        AudioMixer::Update(0.05f);
        ASSERT_EQ(AudioMixer::voices().size(), 1u);
        EXPECT_FLOAT_EQ(AudioMixer::voices()[0].time, 0.0f);
        AudioMixer::Update(0.05f);
        ASSERT_EQ(AudioMixer::voices().size(), 1u);
        EXPECT_NEAR(AudioMixer::voices()[0].time, 0.05f, 1e-5f) << "and moves on from the next frame";
        Destroy(&s->gameObject());
        engine->Frame(0);
    }
}

// No sound card (or a device that will not open): the game plays on in silence, and the sound
// state advances exactly as with a device, so the game behaves the same.
TEST_F(AudioTest, AFailedDeviceMeansSilentPlay) {
    OpenAlAudio al(false, 44100, "no such sound device");
    EXPECT_FALSE(al.ok());
    EXPECT_FALSE(al.error().empty());
    engine->SetAudio(&al);
    AudioSource* s = Source({0, 0, 3}, Sine(440, 0.5f));
    s->Play();
    s->PlayOneShot(AudioClipRef(Sine(880, 0.2f)), 1.0f);
    for (int i = 0; i < 20; ++i) engine->Frame(0.02f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.4f, 0.03f);
    EXPECT_EQ(AudioMixer::voices().size(), 1u) << "the one-shot has ended, the clip plays on";
    EXPECT_EQ(al.activeSources(), 0);
    for (int i = 0; i < 10; ++i) engine->Frame(0.02f);
    EXPECT_FALSE(s->isPlaying());
    engine->SetAudio(nullptr);
}

} // namespace
} // namespace tg
