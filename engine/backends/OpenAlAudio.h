#pragma once
// Sound through OpenAL Soft: the engine's voices (AudioMixer) become OpenAL sources each frame.
// Distance loss and volume are the engine's own (the same headless); OpenAL only places each
// voice left and right and resamples it for its pitch. A device that cannot be opened leaves the
// game silent, never stopped. The loopback form renders into memory (tests, benchmarks).
// Engine-internal.

#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace tg {

class OpenAlAudio final : public IAudioBackend {
public:
    // loopback: no sound card, samples are pulled with RenderLoopback (stereo float at `rate`).
    // device: an OpenAL device name; empty for the system's default.
    explicit OpenAlAudio(bool loopback = false, int rate = 44100, const std::string& device = {});
    ~OpenAlAudio() override;
    bool ok() const;
    const std::string& error() const;

    // Advances sound state by the frame's real time and pushes it to the device.
    void Update() override;
    // Pushes the engine's current voices to OpenAL (Update does this after advancing).
    void Sync();
    // Loopback only: renders `frames` stereo frames (interleaved L, R) of what is playing.
    bool RenderLoopback(float* interleavedLR, int frames);
    // Sounds only the voices of these parts of the mix (AudioGroupBit): a loopback device that
    // meters one part, beside another that hears the whole.
    void ListenOnly(unsigned groupMask);
    int activeSources() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tg
