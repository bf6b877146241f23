#pragma once
// Sound sources. Their play state (playing, playhead) advances with game frames in the engine, the
// same with or without a sound device, so game code that asks isPlaying behaves alike in the
// window and headless; the device backend only follows it. A sound started in a frame starts at
// its first sample in that frame (its playhead moves from the next frame on), and a clip assigned
// to a playing source is heard at once, from its start.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace tg {

enum class AudioRolloff { Logarithmic = 0, Linear = 1 };

class AudioSource final : public Behaviour {
    TG_COMPONENT(AudioSource)
public:
    AudioClipRef clip;
    float volume = 1.0f;           // 0 … 1
    float pitch = 1.0f;            // playback rate; 2 = an octave up and twice as fast
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;     // 0 = flat (2D), 1 = fully positional (3D)
    float minDistance = 1.0f;      // m: full volume within
    float maxDistance = 500.0f;    // m: quiet beyond (linear rolloff reaches 0 here)
    AudioRolloff rolloff = AudioRolloff::Logarithmic;
    float dopplerLevel = 0.0f;     // read from content; the mixer applies no doppler shift
    int priority = 128;            // 0 most important … 256 least, when voices run short
    AudioGroup group = AudioGroup::Effects;   // the part of the mix it plays in (its level scales it)

    void Play();
    void Stop();
    void Pause();
    bool isPlaying() const { return m_Playing && !m_Paused; }
    // Seconds into the clip.
    float time() const { return m_Time; }
    void SetTime(float seconds);

    // Plays the clip once on top of whatever this source plays, with its position and settings.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1.0f);
    // Plays a clip once at a world point (a temporary fully positional source).
    static void PlayClipAtPoint(const AudioClipRef& c, Vector3 worldPosition, float volume = 1.0f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

    // Engine: advances play state by `dt` game seconds (scaled by pitch).
    void Internal_Advance(float dt);
    struct OneShot { AudioClipRef clip; float volume; float time; uint64_t id; bool fresh; };
    const std::vector<OneShot>& Internal_OneShots() const { return m_OneShots; }
    uint64_t Internal_PlayId() const { return m_PlayId; }   // bumps on every Play / SetTime / clip change

private:
    bool m_Playing = false;
    bool m_Paused = false;
    bool m_Fresh = false;          // started or moved this frame: the playhead holds once
    float m_Time = 0;
    std::shared_ptr<AudioClip> m_PlayingClip;   // the clip the playhead belongs to
    uint64_t m_PlayId = 0;
    std::vector<OneShot> m_OneShots;
};

} // namespace tg
