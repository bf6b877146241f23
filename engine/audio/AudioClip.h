#pragma once
// Sound clips: mono float samples, made in code ("synth:engine_loop" …) or read from WAV files
// under content/. Content names clips by text; an AudioClipRef holds the name and finds the clip
// on first use.
//
// Synthesised clips (all mono, 44.1 kHz; "_loop" clips loop seamlessly):
//   synth:engine_loop        a four-cylinder near 3000 rpm (100 firings a second); pitch
//                            0.5 … 1.5 sweeps from idle to high revs
//   synth:tyre_roll_asphalt, synth:tyre_roll_gravel, synth:tyre_roll_grass, synth:tyre_roll_dirt,
//   synth:tyre_roll_sand     rolling noise per surface (loops)
//   synth:tyre_squeal        skidding squeal (loop)
//   synth:scrape             metal scraping along a wall (loop)
//   synth:impact_light, synth:impact_medium, synth:impact_heavy
//   synth:wind               wind rush (loop)
//   synth:turbo_whistle      turbo spool whistle (loop)
//   synth:blow_off           turbo blow-off valve
//   synth:backfire_1, synth:backfire_2, synth:backfire_3
//   synth:boost              nitro boost hiss (loop)
//   synth:coin, synth:applause, synth:music_loop (about 8 s), synth:click, synth:glass_break

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace tg {

class AudioClip : public Object {
public:
    int sampleRate = 44100;       // Hz
    bool loopable = false;        // the end joins the start without a click
    uint64_t version = 1;         // bump after writing samples

    float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0.0f; }
    int frames() const { return m_Make ? m_Frames : static_cast<int>(m_Samples.size()); }
    // Mono, −1 … 1. A synthesised clip is made on the first call (on the main thread): when a
    // sound device first plays it, or a reader asks. Its length is known before, so sources play,
    // loop and end by it alike; a run that never sounds a clip (headless) never makes it.
    const std::vector<float>& samples() const;
    bool samplesMade() const { return !m_Make; }

    // Cached by name: "synth:..." builds the clip, other names read content/NAME (WAV, 8/16-bit
    // PCM or 32-bit float, any channel count, mixed down to mono). Null, with one logged error
    // per name, when unknown or unreadable.
    static std::shared_ptr<AudioClip> Find(const std::string& name);
    static std::vector<std::string> SynthNames();
    // A synthesised clip without the cache (tests); null for an unknown name.
    static std::shared_ptr<AudioClip> Synthesize(const std::string& synthName);
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> samples,
                                                  int sampleRate = 44100, bool loopable = false);
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path, std::string* error = nullptr);
    static void ClearCache();

private:
    mutable std::vector<float> m_Samples;
    mutable std::function<std::vector<float>()> m_Make;   // set until a synthesised clip is made
    int m_Frames = 0;                                      // its length meanwhile
};

// A designer-set clip reference, reflected as its name (a text field: "synth:coin").
class AudioClipRef {
public:
    AudioClipRef() = default;
    AudioClipRef(std::shared_ptr<AudioClip> c);
    AudioClipRef(const char* name) : name(name) {}
    AudioClipRef(std::string name) : name(std::move(name)) {}

    std::string name;
    operator std::string&() { return name; }   // reflection reads and writes the name

    AudioClip* get() const;                     // null when unset or unknown
    const std::shared_ptr<AudioClip>& shared() const;
    explicit operator bool() const { return get() != nullptr; }
    AudioClip* operator->() const { return get(); }
    bool operator==(const AudioClipRef& o) const { return get() == o.get(); }

private:
    mutable std::shared_ptr<AudioClip> m_Clip;
    mutable std::string m_ResolvedName;
    mutable bool m_Resolved = false;
};

} // namespace tg
