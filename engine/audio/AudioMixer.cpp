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
    // source is dropped without touching it.
    std::vector<std::pair<AudioSource*, Ref<AudioSource>>> sources;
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
            if (e.first == s && !e.second) e.second = Ref<AudioSource>(s);
        return;
    }
    m.sources.push_back({s, Ref<AudioSource>(s)});
    m.keys[s] = m.nextKey++;
}
void Unregister(AudioSource* s) {
    auto& m = M();
    m.keys.erase(s);
    m.sources.erase(std::remove_if(m.sources.begin(), m.sources.end(), [&](auto& e) { return e.first == s; }), m.sources.end());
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
        if (!m.sources[i].second) {
            m.keys.erase(m.sources[i].first);
            m.sources[i] = m.sources.back();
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
    auto voiceFor = [&](uint64_t key, const std::shared_ptr<AudioClip>& clip, float time, float vol, float pitch, bool loop,
                        float blend, Vector3 pos, float minD, float maxD, int roll, bool restarted, int priority, AudioGroup group) {
        Voice v;
        v.key = key;
        v.clip = clip;
        v.time = time;
        v.pitch = pitch;
        v.loop = loop;
        v.spatialBlend = Mathf::Clamp01(blend);
        v.positional = v.spatialBlend > 0.0f;
        v.position = pos;
        v.listenerLocal = linv * (pos - lpos);
        v.minDistance = minD;
        v.maxDistance = maxD;
        v.rolloff = roll;
        float att = DistanceGain(v.listenerLocal.Magnitude(), minD, maxD, roll);
        // Spatial blend fades between flat (no distance loss) and fully positional.
        v.gain = Mathf::Clamp01(vol) * m.groupLevels[GroupIndex(group)] * m.listenerVolume * (1.0f + (att - 1.0f) * v.spatialBlend);
        v.restarted = restarted;
        v.priority = priority;
        v.group = group;
        m.voices.push_back(std::move(v));
    };
    for (auto& [ptr, ref] : m.sources) {
        AudioSource* s = ref.Get();
        if (!s) continue;
        uint64_t prevPlay = s->Internal_PlayId();
        s->Internal_Advance(dt);
        if (!s->isActiveAndEnabled()) continue;
        Vector3 pos = s->transform().position();
        float pitch = std::isfinite(s->pitch) ? std::max(0.0f, s->pitch) : 1.0f;
        float vol = s->mute ? 0.0f : (std::isfinite(s->volume) ? s->volume : 0.0f);
        if (s->isPlaying())
            voiceFor(m.keys[ptr] * 1000003ull + s->Internal_PlayId(), s->clip.shared(), s->time(), vol, pitch, s->loop,
                     s->spatialBlend, pos, s->minDistance, s->maxDistance, static_cast<int>(s->rolloff), prevPlay != s->Internal_PlayId(),
                     s->priority, s->group);
        for (auto& o : s->Internal_OneShots())
            voiceFor(o.id, o.clip.shared(), o.time, vol * o.volume, pitch, false, s->spatialBlend, pos, s->minDistance,
                     s->maxDistance, static_cast<int>(s->rolloff), false, s->priority, s->group);
    }
    for (auto& p : m.shots) {
        if (p.fresh) p.fresh = false;
        else p.time += dt;
    }
    m.shots.erase(std::remove_if(m.shots.begin(), m.shots.end(), [](const PointShot& p) { AudioClip* c = p.clip.get(); return !c || p.time >= c->length(); }),
                  m.shots.end());
    for (auto& p : m.shots) voiceFor(p.key, p.clip.shared(), p.time, p.volume, 1.0f, false, 1.0f, p.position, 1.0f, 500.0f, 0, false, 128, AudioGroup::Effects);
}

} // namespace tg
