#pragma once
// The engine's sound state per frame: it advances every source's play state, gathers the voices
// to sound (sources and one-shots) with their listener-relative gain, pan and pitch, and hands
// them to the device backend. Headless runs do the same and sound nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/math/Vector3.h"

namespace tg {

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
};

class AudioMixer {
public:
    // Advances sources by `dt` game seconds and rebuilds the voice list.
    static void Update(float dt);
    static void Clear();   // forgets every voice (scene teardown, tests)
    static const std::vector<Voice>& voices();
    // Distance attenuation of a source (0 … 1).
    static float DistanceGain(float distance, float minDistance, float maxDistance, int rolloff);

};

} // namespace tg
