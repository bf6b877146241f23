/*
 * Decodes WAV files and wraps synthesised sounds as mono float clips, sharing one clip per name.
 * Find looks in the cache first, then sends "synth:" names to Synthesize and other names through a
 * path check to LoadWav; both build their result with FromSamples. AudioClipRef sits on top and
 * calls Find again only when its name has changed.
 */
#include "engine/core/Files.h"
#include "engine/audio/AudioClip.h"

#include <cstring>
#include <fstream>
#include <map>

#include "engine/audio/Synth.h"
#include "engine/core/Assert.h"
#include "engine/core/Asset.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"

namespace tg {

namespace {
// Clips of the running engine's content root.
const EngineState<std::map<std::string, std::shared_ptr<AudioClip>>> s_Cache;
std::map<std::string, std::shared_ptr<AudioClip>>& Cache() { return s_Cache.Get(); }

// Little-endian on any host: bytes 44 AC 00 00 give 0xAC44, 44100. The top byte is widened to
// unsigned first, because shifting 128 or more into bit 31 of an int would overflow.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
} // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples, int sampleRate, bool loopable) {
    auto c = std::make_shared<AudioClip>();
    c->SetName(std::move(name));
    c->m_Samples = std::move(samples);
    c->sampleRate = sampleRate > 0 ? sampleRate : 44100;
    c->loopable = loopable;
    return c;
}

std::vector<std::string> AudioClip::SynthNames() { return synth::Names(); }

std::shared_ptr<AudioClip> AudioClip::Synthesize(const std::string& synthName) {
    std::string n = synthName.rfind("synth:", 0) == 0 ? synthName.substr(6) : synthName;
    bool loopable = false;
    int frames = 0;
    if (!synth::Describe(n, frames, loopable)) return nullptr;
    // Made when first needed: a level's music and applause were a third of its load, and a
    // headless run never needs their samples at all.
    auto c = FromSamples("synth:" + n, {}, synth::kRate, loopable);
    c->m_Frames = frames;
    // n is captured by value because the function outlives this call. The loop flag it gets back
    // is dropped: loopable was already set from Describe.
    c->m_Make = [n] {
        std::vector<float> s;
        bool loop = false;
        synth::Make(n, s, loop);
        return s;
    };
    return c;
}

const std::vector<float>& AudioClip::samples() const {
    if (m_Make) {
        m_Samples = m_Make();
        // Emptying m_Make switches frames() from m_Frames to the real sample count, so the two
        // must agree or a playing source would see its length change.
        m_Make = nullptr;
        TG_ASSERT(static_cast<int>(m_Samples.size()) == m_Frames, "a synthesised clip is as long as its table entry says");
    }
    return m_Samples;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::string file, readError;
    if (!files::ReadCapped(path, files::kMaxContentBytes, file, readError)) {
        if (error) *error = readError;
        return nullptr;
    }
    std::vector<uint8_t> d(file.begin(), file.end());
    file = std::string();
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4)) return fail("not a RIFF/WAVE file");
    int channels = 0, rate = 0, bits = 0, format = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // A chunk is a 4-byte id, a 4-byte size and a body. This condition keeps the 8 header bytes
    // inside the buffer; the clamp on size does the same for the body.
    for (size_t p = 12; p + 8 <= d.size();) {
        uint32_t size = U32(&d[p + 4]);
        if (size > d.size() - p - 8) size = static_cast<uint32_t>(d.size() - p - 8);  // truncated file: take what is there
        if (!std::memcmp(&d[p], "fmt ", 4) && size >= 16) {
            format = U16(&d[p + 8]);
            channels = U16(&d[p + 10]);
            rate = static_cast<int>(U32(&d[p + 12]));
            bits = U16(&d[p + 22]);
            if (format == 0xFFFE && size >= 40) format = U16(&d[p + 32]);  // extensible: sub-format
        } else if (!std::memcmp(&d[p], "data", 4)) {
            data = &d[p + 8];
            dataSize = size;
        }
        // Bodies are padded to an even length: a size of 5 moves p by 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    if (!data) return fail("no \"data\" chunk");
    if (channels < 1 || channels > 16 || rate < 1000 || rate > 384000) return fail("unsupported channel count or sample rate");
    bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) return fail("only 8/16/24/32-bit PCM and 32-bit float are read");
    size_t bytes = static_cast<size_t>(bits / 8), frame = bytes * static_cast<size_t>(channels);
    // A trailing partial frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
    // frames.
    size_t frames = dataSize / frame;
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            const uint8_t* s = data + i * frame + static_cast<size_t>(c) * bytes;
            float v = 0;
            // Non-finite floats become silence so that one cannot spoil the mix-down, and memcpy
            // copes with unaligned data. 8-bit samples are unsigned around 128, so 0 gives −1.
            // 24-bit ones are built in the top three bytes and shifted down to carry the sign: FF
            // FF FF becomes −256, then −1.
            if (flt) { float x; std::memcpy(&x, s, 4); v = std::isfinite(x) ? x : 0.0f; }
            else if (bits == 8) v = (s[0] - 128) / 128.0f;
            else if (bits == 16) v = static_cast<int16_t>(U16(s)) / 32768.0f;
            else if (bits == 24) v = static_cast<float>(static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24)) >> 8) / 8388608.0f;
            else v = static_cast<float>(static_cast<int32_t>(U32(s))) / 2147483648.0f;
            sum += v;
        }
        out[i] = sum / channels;
    }
    return FromSamples(path, std::move(out), rate, false);
}

std::shared_ptr<AudioClip> AudioClip::Find(const std::string& name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<AudioClip> c;
    if (name.rfind("synth:", 0) == 0) {
        c = Synthesize(name);
        if (!c) Debug::LogError("Sound clip \"{0}\" is not a synthesised clip (known: synth:engine_loop, synth:coin, …)", name);
    } else if (!files::SafeContentName(name)) {
        // Sound names are content names: never a path out of the content folder.
        Debug::LogError("Sound clip \"{0}\": a sound is named by its path inside the content folder (no \"..\", no leading \"/\")",
                        name.substr(0, 200));
    } else {
        std::string err;
        c = LoadWav(Resources::ContentRoot() + "/" + name, &err);
        if (!c) Debug::LogError("Sound clip \"{0}\": {1}", name, err);
        else c->SetName(name);
    }
    cache[name] = c;  // failures too: one message per name
    return c;
}

// Clips held elsewhere live on, and a resolved AudioClipRef keeps its own. Remembered failures go
// too, so the next Find tries those names again.
void AudioClip::ClearCache() { Cache().clear(); }

// Counts as resolved from the start, so a clip that was never cached is used without a Find. A
// null clip leaves the name empty, and shared() then returns null.
AudioClipRef::AudioClipRef(std::shared_ptr<AudioClip> c) : m_Clip(std::move(c)), m_Resolved(true) {
    if (m_Clip) name = m_Clip->Name();
    m_ResolvedName = name;
}

const std::shared_ptr<AudioClip>& AudioClipRef::shared() const {
    // The name is public and can be rewritten at any time, so it is compared on every call. A
    // failed lookup counts as resolved too, and an empty name skips Find and its error message.
    if (!m_Resolved || m_ResolvedName != name) {
        m_Clip = name.empty() ? nullptr : AudioClip::Find(name);
        m_Resolved = true;
        m_ResolvedName = name;
    }
    return m_Clip;
}

AudioClip* AudioClipRef::get() const { return shared().get(); }

} // namespace tg
