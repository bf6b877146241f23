#pragma once
// The game's synthesised sounds (see AudioClip.h for the list of names).

#include <string>
#include <vector>

namespace tg::synth {

inline constexpr int kRate = 44100;   // Hz
// Impacts rise to full strength over this long (ms), so they knock rather than click.
inline constexpr float kImpactFadeInMs = 4.0f;

std::vector<std::string> Names();
// The named sound's length in samples and whether it loops, without making it (cheap); false for
// an unknown name.
bool Describe(const std::string& name, int& frames, bool& loopable);
// Fills `out` with mono samples of the named sound ("engine_loop"), as many as Describe says;
// false for an unknown name.
bool Make(const std::string& name, std::vector<float>& out, bool& loopable);

} // namespace tg::synth
