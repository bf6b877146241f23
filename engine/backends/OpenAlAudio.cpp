#include "engine/backends/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tg {

namespace {
constexpr int kMaxSources = 64;

struct Buffer {
    std::shared_ptr<AudioClip> keep;
    uint64_t version = 0;
    ALuint id = 0;
};
} // namespace

struct OpenAlAudio::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool ok = false;
    std::string error;
    bool float32 = false;
    unsigned groups = kAllAudioGroups;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<ALuint> free;
    // Sources whose sound ended at the last push: silenced then (OpenAL ramps a gain change over
    // its next mix, so the sound fades instead of being cut: no click) and stopped at this one.
    std::vector<ALuint> fading;
    void Fade(ALuint src) {
        alSourcef(src, AL_GAIN, 0.0f);
        fading.push_back(src);
    }
    struct Playing { ALuint source = 0; ALuint buffer = 0; };
    std::unordered_map<uint64_t, Playing> playing;  // voice key → source and the buffer it holds
    std::unordered_map<const AudioClip*, Buffer> buffers;

    ALuint BufferFor(const std::shared_ptr<AudioClip>& c) {
        if (!c || c->frames() == 0) return 0;
        Buffer& b = buffers[c.get()];
        if (b.id && b.version == c->version && b.keep == c) return b.id;
        if (!b.id) alGenBuffers(1, &b.id);
        b.keep = c;
        b.version = c->version;
        const std::vector<float>& w = c->samples();   // a synthesised clip is made here, on its first play
        if (float32) {
            alBufferData(b.id, AL_FORMAT_MONO_FLOAT32, w.data(), static_cast<ALsizei>(w.size() * sizeof(float)), c->sampleRate);
        } else {
            std::vector<int16_t> s(w.size());
            for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(std::clamp(w[i], -1.0f, 1.0f) * 32767.0f);
            alBufferData(b.id, AL_FORMAT_MONO16, s.data(), static_cast<ALsizei>(s.size() * 2), c->sampleRate);
        }
        return b.id;
    }
};

OpenAlAudio::OpenAlAudio(bool loopback, int rate, const std::string& deviceName) : m(std::make_unique<Impl>()) {
    m->loopback = loopback;
    if (loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            m->error = "the OpenAL loopback extension is missing";
            return;
        }
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        m->device = open ? open(nullptr) : nullptr;
        if (!m->device || !m->renderSamples) {
            m->error = "cannot open an OpenAL loopback device";
            return;
        }
        ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate,
                          ALC_HRTF_SOFT, ALC_FALSE, 0};
        m->context = alcCreateContext(m->device, attrs);
    } else {
        m->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
        if (!m->device) {
            m->error = "no sound device could be opened";
            Debug::Log("Sound is off: {0}", m->error);
            return;
        }
        ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
        m->context = alcCreateContext(m->device, attrs);
    }
    if (!m->context || !alcMakeContextCurrent(m->context)) {
        m->error = "cannot create an OpenAL context";
        if (m->context) alcDestroyContext(m->context);
        alcCloseDevice(m->device);
        m->context = nullptr;
        m->device = nullptr;
        if (!loopback) Debug::Log("Sound is off: {0}", m->error);
        return;
    }
    m->float32 = alIsExtensionPresent("AL_EXT_FLOAT32");
    // The engine applies distance loss itself; OpenAL only pans.
    alDistanceModel(AL_NONE);
    for (int i = 0; i < kMaxSources; ++i) {
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        m->free.push_back(s);
    }
    m->ok = true;
}

OpenAlAudio::~OpenAlAudio() {
    if (!m->ok) return;
    for (auto& [k, p] : m->playing) { alSourceStop(p.source); m->free.push_back(p.source); }
    for (ALuint s : m->fading) { alSourceStop(s); m->free.push_back(s); }
    for (ALuint s : m->free) { alSourcei(s, AL_BUFFER, 0); alDeleteSources(1, &s); }
    for (auto& [c, b] : m->buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m->context);
    alcCloseDevice(m->device);
}

bool OpenAlAudio::ok() const { return m->ok; }
const std::string& OpenAlAudio::error() const { return m->error; }
int OpenAlAudio::activeSources() const { return static_cast<int>(m->playing.size()); }

void OpenAlAudio::Update() {
    AudioMixer::Update(Time::unscaledDeltaTime());
    Sync();
}

void OpenAlAudio::Sync() {
    if (!m->ok) return;
    alcMakeContextCurrent(m->context);
    for (ALuint src : m->fading) {
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, 0);
        m->free.push_back(src);
    }
    m->fading.clear();
    const auto& voices = AudioMixer::voices();
    // By priority, then loudest first, so the least important and quietest go without a source
    // when there are more than 64.
    std::vector<const Voice*> order;
    for (auto& v : voices)
        if (m->groups & AudioGroupBit(v.group)) order.push_back(&v);
    std::stable_sort(order.begin(), order.end(), [](const Voice* a, const Voice* b) {
        return a->priority != b->priority ? a->priority < b->priority : a->gain > b->gain;
    });
    std::unordered_map<uint64_t, Impl::Playing> next;
    for (const Voice* v : order) {
        ALuint buf = m->BufferFor(v->clip);
        if (!buf) continue;
        ALuint src = 0;
        bool fresh = false;
        if (auto it = m->playing.find(v->key); it != m->playing.end()) {
            src = it->second.source;
            // A source holds the buffer it was started with; a voice that now sounds another
            // clip starts over on a source of its own (setting a buffer on a playing source does
            // nothing) while the old sound fades.
            if (it->second.buffer != buf) {
                m->Fade(src);
                src = 0;
                fresh = true;
            }
            m->playing.erase(it);
            if (!src) {
                if (m->free.empty()) continue;
                src = m->free.back();
                m->free.pop_back();
            }
        } else if (!m->free.empty()) {
            src = m->free.back();
            m->free.pop_back();
            fresh = true;
        } else {
            continue;
        }
        next[v->key] = {src, buf};
        if (fresh) {
            alSourcei(src, AL_BUFFER, static_cast<ALint>(buf));
            alSourcei(src, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
        }
        alSourcef(src, AL_GAIN, AudioListener::pause() ? 0.0f : std::clamp(v->gain, 0.0f, 1.0f));
        alSourcef(src, AL_PITCH, std::clamp(v->pitch, 0.01f, 8.0f));
        alSourcei(src, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
        // OpenAL's axes are right-handed (−z ahead); ours have +z ahead. Only the direction
        // matters (no distance model), shortened towards the centre for partly flat sounds.
        Vector3 d = v->listenerLocal;
        float len = d.Magnitude();
        Vector3 dir = len > 1e-4f ? d / len : Vector3::Zero();
        float b = v->positional ? v->spatialBlend : 0.0f;
        alSource3f(src, AL_POSITION, dir.x * b, dir.y * b, -dir.z * b);
        if (fresh || v->restarted) {
            alSourcef(src, AL_SEC_OFFSET, std::max(0.0f, v->time));
            alSourcePlay(src);
        } else {
            ALint state = 0;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && v->loop) alSourcePlay(src);
        }
    }
    for (auto& [k, p] : m->playing) m->Fade(p.source);
    m->playing = std::move(next);
    // Clips no voice uses any more give their buffers back now and then.
    if (m->buffers.size() > 64) {
        for (auto it = m->buffers.begin(); it != m->buffers.end();) {
            if (it->second.keep.use_count() == 1) {
                bool used = false;
                for (auto& v : voices) used |= v.clip.get() == it->first;
                if (!used) { alDeleteBuffers(1, &it->second.id); it = m->buffers.erase(it); continue; }
            }
            ++it;
        }
    }
}

void OpenAlAudio::ListenOnly(unsigned groupMask) { m->groups = groupMask; }

bool OpenAlAudio::RenderLoopback(float* out, int frames) {
    if (!m->ok || !m->loopback || !m->renderSamples || frames <= 0) return false;
    m->renderSamples(m->device, out, frames);
    return true;
}

} // namespace tg
