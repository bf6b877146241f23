#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixerInternal.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assert.h"
#include "engine/core/EngineState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace tg {

namespace {
struct PointShot {
    AudioClipRef clip;
    Vector3 position;
    float volume;
    float time;
    uint64_t key;
    bool fresh = true;   // played this frame: starts at its first sample
};

struct MixerState {
    // Sources that have played since they were registered; keyed by their life so a destroyed
    // source is dropped without touching it. Each entry carries the source's voice key.
    struct Entry {
        AudioSource* ptr;
        Ref<AudioSource> ref;
        uint64_t key;
    };
    std::vector<Entry> sources;
    std::unordered_map<AudioSource*, uint64_t> keys;
    std::vector<PointShot> shots;
    std::vector<Voice> voices;
    uint64_t nextKey = 1;
    float listenerVolume = 1;
    float groupLevels[kAudioGroupCount] = {kEffectsLevel, kEngineLevel, kSurfaceLevel, kMusicLevel, kInterfaceLevel};
    bool paused = false;
    std::vector<AudioListener*> listeners;
};
// The running engine's mix: a new engine starts with no sources, voices or listeners, the
// shipped levels, full volume and no pause.
const EngineState<MixerState> s_Mixer;
MixerState& M() { return s_Mixer.Get(); }
} // namespace

namespace audio_internal {
void Register(AudioSource* s) {
    auto& m = M();
    if (m.keys.count(s)) {
        // The pointer may belong to a new source that reuses freed memory: refresh the entry.
        for (auto& e : m.sources)
            if (e.ptr == s && !e.ref) e.ref = Ref<AudioSource>(s);
        return;
    }
    const uint64_t key = m.nextKey++;
    m.sources.push_back({s, Ref<AudioSource>(s), key});
    m.keys[s] = key;
}
void Unregister(AudioSource* s) {
    auto& m = M();
    m.keys.erase(s);
    m.sources.erase(std::remove_if(m.sources.begin(), m.sources.end(), [&](auto& e) { return e.ptr == s; }), m.sources.end());
}
uint64_t NextVoiceKey() { return M().nextKey++; }
void AddPointShot(const AudioClipRef& clip, Vector3 position, float volume) {
    M().shots.push_back({clip, position, volume, 0.0f, M().nextKey++, true});
}
} // namespace audio_internal

float AudioListener::volume() { return M().listenerVolume; }
void AudioListener::SetVolume(float v) {
    if (std::isfinite(v)) M().listenerVolume = Mathf::Clamp01(v);
}
bool AudioListener::pause() { return M().paused; }
void AudioListener::SetPause(bool p) { M().paused = p; }
AudioListener* AudioListener::active() {
    auto& l = M().listeners;
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if ((*it)->IsAlive() && (*it)->isActiveAndEnabled()) return *it;
    return nullptr;
}
void AudioListener::OnEnable() {
    auto& l = M().listeners;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    l.push_back(this);
}
void AudioListener::OnDisable() {
    auto& l = M().listeners;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

float AudioMixer::DistanceGain(float d, float minD, float maxD, int rolloff) {
    minD = std::max(0.01f, minD);
    maxD = std::max(minD, maxD);
    if (d <= minD) return 1.0f;
    if (rolloff == static_cast<int>(AudioRolloff::Linear)) return Mathf::Clamp01(1.0f - (d - minD) / std::max(1e-3f, maxD - minD));
    // Inverse distance, clamped at the far end, as players know it from other games.
    return std::clamp(minD / std::min(d, maxD), 0.0f, 1.0f);
}

void AudioMixer::Clear() {
    auto& m = M();
    m.shots.clear();
    m.voices.clear();
}

namespace {
int GroupIndex(AudioGroup g) {
    TG_ASSERT(static_cast<int>(g) >= 0 && static_cast<int>(g) < kAudioGroupCount, "an AudioGroup value outside the enum");
    return std::clamp(static_cast<int>(g), 0, kAudioGroupCount - 1);
}
}  // namespace

float AudioMixer::GroupLevel(AudioGroup g) { return M().groupLevels[GroupIndex(g)]; }
void AudioMixer::SetGroupLevel(AudioGroup g, float level) {
    if (std::isfinite(level)) M().groupLevels[GroupIndex(g)] = Mathf::Clamp01(level);
}

const std::vector<Voice>& AudioMixer::voices() { return M().voices; }

void AudioMixer::Update(float dt) {
    auto& m = M();
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    if (m.paused) dt = 0;
    // Forget sources that are gone.
    for (size_t i = 0; i < m.sources.size();) {
        if (!m.sources[i].ref) {
            m.keys.erase(m.sources[i].ptr);
            m.sources[i] = std::move(m.sources.back());
            m.sources.pop_back();
        } else {
            ++i;
        }
    }
    Vector3 lpos{};
    Quaternion lrot = Quaternion::Identity();
    if (AudioListener* l = AudioListener::active()) {
        lpos = l->transform().position();
        lrot = l->transform().rotation();
    }
    Quaternion linv = lrot.Inverse();
    m.voices.clear();
    // A sound whose gain comes to 0 (muted, at volume 0, its part of the mix or the listener at 0,
    // or beyond the far end of a linear rolloff) is silent on any device: it gets no voice, so it
    // holds no device source either. `level` is the gain before distance.
    auto voiceFor = [&](uint64_t key, const std::shared_ptr<AudioClip>& clip, float time, float level, float pitch, bool loop,
                        float blend, Vector3 pos, float minD, float maxD, int roll, bool restarted, int priority, AudioGroup group) {
        const float spatialBlend = Mathf::Clamp01(blend);
        const Vector3 local = linv * (pos - lpos);
        const float att = DistanceGain(local.Magnitude(), minD, maxD, roll);
        // Spatial blend fades between flat (no distance loss) and fully positional.
        const float gain = level * (1.0f + (att - 1.0f) * spatialBlend);
        if (gain == 0.0f) return;
        Voice& v = m.voices.emplace_back();
        v.key = key;
        v.clip = clip;
        v.time = time;
        v.pitch = pitch;
        v.loop = loop;
        v.spatialBlend = spatialBlend;
        v.positional = spatialBlend > 0.0f;
        v.position = pos;
        v.listenerLocal = local;
        v.minDistance = minD;
        v.maxDistance = maxD;
        v.rolloff = roll;
        v.gain = gain;
        v.restarted = restarted;
        v.priority = priority;
        v.group = group;
    };
    for (auto& e : m.sources) {
        AudioSource* s = e.ref.Get();
        if (!s) continue;
        uint64_t prevPlay = s->Internal_PlayId();
        s->Internal_Advance(dt);
        const bool playing = s->isPlaying();
        const auto& shots = s->Internal_OneShots();
        if (!playing && shots.empty()) continue;
        if (!s->isActiveAndEnabled()) continue;
        const float vol = s->mute ? 0.0f : (std::isfinite(s->volume) ? s->volume : 0.0f);
        const float groupLevel = m.groupLevels[GroupIndex(s->group)];
        auto levelOf = [&](float v) { return Mathf::Clamp01(v) * groupLevel * m.listenerVolume; };
        const float level = levelOf(vol);
        const bool heardPlaying = playing && level != 0.0f;
        bool heardShot = false;
        for (auto& o : shots) heardShot = heardShot || levelOf(vol * o.volume) != 0.0f;
        if (!heardPlaying && !heardShot) continue;   // silent whatever the distance: no position read
        const Vector3 pos = s->transform().position();
        const float pitch = std::isfinite(s->pitch) ? std::max(0.0f, s->pitch) : 1.0f;
        const int roll = static_cast<int>(s->rolloff);
        if (heardPlaying)
            voiceFor(e.key * 1000003ull + s->Internal_PlayId(), s->clip.shared(), s->time(), level, pitch, s->loop,
                     s->spatialBlend, pos, s->minDistance, s->maxDistance, roll, prevPlay != s->Internal_PlayId(),
                     s->priority, s->group);
        for (auto& o : shots)
            voiceFor(o.id, o.clip.shared(), o.time, levelOf(vol * o.volume), pitch, false, s->spatialBlend, pos,
                     s->minDistance, s->maxDistance, roll, false, s->priority, s->group);
    }
    for (auto& p : m.shots) {
        if (p.fresh) p.fresh = false;
        else p.time += dt;
    }
    m.shots.erase(std::remove_if(m.shots.begin(), m.shots.end(), [](const PointShot& p) { AudioClip* c = p.clip.get(); return !c || p.time >= c->length(); }),
                  m.shots.end());
    const float effectsLevel = m.groupLevels[GroupIndex(AudioGroup::Effects)];
    for (auto& p : m.shots)
        voiceFor(p.key, p.clip.shared(), p.time, Mathf::Clamp01(p.volume) * effectsLevel * m.listenerVolume, 1.0f, false, 1.0f, p.position, 1.0f, 500.0f, 0,
                 false, 128, AudioGroup::Effects);
}

} // namespace tg
