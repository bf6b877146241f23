/*
 * Holds the play state of one sound source: playhead, pause flag and overlapping one-shots. Calls
 * such as Play and SetTime only change that state; AudioMixer::Update then runs Internal_Advance
 * to move it by the frame's time and builds voices from the result. A raised m_PlayId gives the
 * sound a new voice key, and m_Fresh holds the playhead for one advance so that a start is heard
 * from its first sample.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixerInternal.h"
#include "engine/core/Registry.h"

namespace tg {

TG_REGISTER_COMPONENT(AudioSource);
TG_REGISTER_COMPONENT(AudioListener);

void AudioSource::Reflect(Reflector& r) {
    r.Field("clip", clip);
    r.Field("volume", volume);
    r.Field("pitch", pitch);
    r.Field("loop", loop);
    r.Field("playOnAwake", playOnAwake);
    r.Field("mute", mute);
    r.Field("spatialBlend", spatialBlend);
    r.Field("minDistance", minDistance);
    r.Field("maxDistance", maxDistance);
    static const char* const kRolloff[] = {"Logarithmic", "Linear", nullptr};
    r.Field("rolloff", rolloff, kRolloff);
    r.Field("dopplerLevel", dopplerLevel);
    r.Field("priority", priority);
    static const char* const kGroup[] = {"Effects", "Engine", "Surface", "Music", "Interface", nullptr};
    r.Field("group", group, kGroup);
}

void AudioSource::Awake() { audio_internal::Register(this); }

void AudioSource::OnEnable() {
    audio_internal::Register(this);
    if (playOnAwake && !m_Playing) Play();
}

// Drops the one-shots too, which Stop leaves ringing; the source stays registered.
void AudioSource::OnDisable() {
    // A source on an object that goes inactive stops, as a player would expect of a muted object.
    m_Playing = false;
    m_Paused = false;
    m_OneShots.clear();
}

void AudioSource::OnDestroy() { audio_internal::Unregister(this); }

void AudioSource::Play() {
    m_Time = 0;
    m_Paused = false;
    m_Fresh = true;
    ++m_PlayId;
    // Remembered so that Internal_Advance does not take this clip for one swapped in during play,
    // which would restart it.
    m_PlayingClip = clip.shared();
    m_Playing = clip.get() != nullptr;
    audio_internal::Register(this);
}

void AudioSource::Stop() {
    m_Playing = false;
    m_Paused = false;
    m_Time = 0;
}

void AudioSource::Pause() {
    if (m_Playing) m_Paused = true;
}


void AudioSource::SetTime(float seconds) {
    AudioClip* c = clip.get();
    float len = c ? c->length() : 0.0f;
    if (!std::isfinite(seconds)) return;
    // With no clip len is 0, so the playhead goes to 0; in a 2 s clip, 5 becomes 2.
    m_Time = std::clamp(seconds, 0.0f, len);
    m_Fresh = true;
    ++m_PlayId;
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (!oneShot.get() || !std::isfinite(volumeScale)) return;
    // A scale above 1 lifts a quiet source: volume 0.2 times 4 gives 0.8, and the mixer limits the
    // product to 1.
    m_OneShots.push_back({oneShot, std::clamp(volumeScale, 0.0f, 4.0f), 0.0f, audio_internal::NextVoiceKey(), true});
    audio_internal::Register(this);
}

void AudioSource::PlayClipAtPoint(const AudioClipRef& c, Vector3 worldPosition, float vol) {
    if (!c.get() || !worldPosition.IsFinite() || !std::isfinite(vol)) return;
    audio_internal::AddPointShot(c, worldPosition, std::clamp(vol, 0.0f, 4.0f));
}

void AudioSource::Internal_Advance(float dt) {
    float rate = std::isfinite(pitch) ? std::max(0.0f, pitch) : 1.0f;
    if (m_Playing && !m_Paused) {
        AudioClip* c = clip.get();
        float len = c ? c->length() : 0.0f;
        if (c && c != m_PlayingClip.get()) {
            // A new clip on a playing source: it plays from its start now, as a new voice, so the
            // device lets the old sound fade and loads the new one. It starts where its wave
            // first crosses zero: cut in at a sample far from zero, the switch would click.
            m_PlayingClip = clip.shared();
            m_Time = 0;
            const auto& w = c->samples();
            // A start already near zero skips the search. Otherwise the quieter sample beside the
            // first sign change wins: −0.1 then 0.3 starts at −0.1. With no sign change in the
            // first 4096 samples, the playhead stays at 0.
            for (size_t i = 1; i < w.size() && i < 4096 && std::fabs(w[0]) > 1e-4f; ++i)
                if ((w[i - 1] < 0) != (w[i] < 0)) {
                    m_Time = static_cast<float>(std::fabs(w[i - 1]) < std::fabs(w[i]) ? i - 1 : i) / c->sampleRate;
                    break;
                }
            m_Fresh = true;
            ++m_PlayId;
        }
        // Ending an empty clip here also keeps a zero length out of the fmod below.
        if (!c || len <= 0) {
            m_Playing = false;
        } else if (m_Fresh) {
            m_Fresh = false;
        } else {
            m_Time += dt * rate;
            if (m_Time >= len) {
                // The overshoot carries over, so the loop keeps its timing: 2.1 s in a 2 s clip
                // becomes 0.1.
                if (loop) m_Time = std::fmod(m_Time, len);
                else { m_Playing = false; m_Time = 0; }
            }
        }
    }
    // One-shots run on after the source stops, at its current pitch, but freeze while it is
    // paused.
    if (!m_Paused) {
        for (auto& s : m_OneShots) {
            if (s.fresh) s.fresh = false;
            else s.time += dt * rate;
        }
        m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(),
                                        [](const OneShot& s) { AudioClip* c = s.clip.get(); return !c || s.time >= c->length(); }),
                         m_OneShots.end());
    }
}

} // namespace tg
