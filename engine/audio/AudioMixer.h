#pragma once
// The engine's sound state per frame: it advances every source's play state, gathers the voices
// to sound (sources and one-shots) with their listener-relative gain, pan and pitch, and hands
// them to the device backend. Headless runs do the same and sound nothing. A sound whose gain
// comes to 0 (muted, volume 0, its group or the listener at 0, beyond a linear rolloff's far end)
// gets no voice: it is silent on every device, and a stopped source costs only its play state.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/math/Vector3.h"

namespace tg {

// Every source belongs to one part of the mix; each part has a level that scales all its sounds
// on top of their own volume (docs/sound.md says why the levels are what they are).
enum class AudioGroup {
    Effects = 0,    // impacts, scrapes, blow-offs, backfires, pickups: the default
    Engine = 1,     // engine, turbo whistle, boost
    Surface = 2,    // tyres rolling and skidding on the ground
    Music = 3,      // background music (the source tagged "music")
    Interface = 4,  // menu clicks and chimes
};
inline constexpr int kAudioGroupCount = 5;
inline constexpr unsigned kAllAudioGroups = (1u << kAudioGroupCount) - 1;
inline constexpr unsigned AudioGroupBit(AudioGroup g) { return 1u << static_cast<int>(g); }

// The shipped mix: the car's engine leads; the road sits under it, a squealing tyre (its clip
// is the loudest of the tyre clips) comes through over it, and the music stays under the car.
inline constexpr float kEffectsLevel = 1.0f;
inline constexpr float kEngineLevel = 1.0f;
inline constexpr float kSurfaceLevel = 0.7f;
inline constexpr float kMusicLevel = 0.3f;
inline constexpr float kInterfaceLevel = 0.8f;

struct Voice {
    uint64_t key = 0;              // stable while the same sound plays (source or one-shot)
    std::shared_ptr<AudioClip> clip;
    float time = 0;                // s into the clip at this frame
    float gain = 1;                // 0 … 1 after volume, listener volume and distance
    float pitch = 1;
    bool loop = false;
    bool positional = false;       // spatialBlend > 0.5: placed at `position`
    float spatialBlend = 0;
    Vector3 position;              // world, m
    Vector3 listenerLocal;         // position in the listener's axes (x right, z forward)
    float minDistance = 1, maxDistance = 500;
    int rolloff = 0;
    bool restarted = false;        // the playhead jumped (Play, SetTime): the device seeks
    int priority = 128;            // the source's: 0 first … 256 last when device voices run short
    AudioGroup group = AudioGroup::Effects;
};

class AudioMixer {
public:
    // Advances sources by `dt` game seconds and rebuilds the voice list.
    static void Update(float dt);
    static void Clear();   // forgets every voice (scene teardown, tests)
    static const std::vector<Voice>& voices();
    // Distance attenuation of a source (0 … 1).
    static float DistanceGain(float distance, float minDistance, float maxDistance, int rolloff);
    // The level of a part of the mix (0 … 1): the shipped one until set.
    static float GroupLevel(AudioGroup group);
    static void SetGroupLevel(AudioGroup group, float level);   // limited to 0 … 1; NaN ignored

};

} // namespace tg
