#pragma once
// The one listener (usually on the main camera) and the global volume.

#include "engine/core/Component.h"

namespace tg {

class AudioListener final : public Behaviour {
    TG_COMPONENT(AudioListener)
public:
    // Global volume, 0 … 1, for every source (sound off = 0). Also settable with no listener.
    static float volume();
    static void SetVolume(float v);   // clamped to 0 … 1; not a number leaves it unchanged
    static bool pause();              // all sources paused (the device is silent)
    static void SetPause(bool p);
    // The enabled listener on an active object (the last one enabled), or null.
    static AudioListener* active();

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace tg
