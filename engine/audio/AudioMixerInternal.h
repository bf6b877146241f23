#pragma once
// Bookkeeping shared by the sources and the mixer (not for game code).

#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/math/Vector3.h"

namespace tg {
class AudioSource;
namespace audio_internal {
void Register(AudioSource* s);
void Unregister(AudioSource* s);
uint64_t NextVoiceKey();
void AddPointShot(const AudioClipRef& clip, Vector3 position, float volume);
} // namespace audio_internal
} // namespace tg
