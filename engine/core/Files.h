#pragma once
// Reading whole files with a size cap, and names from content that must stay inside the content
// folder. Every file the game reads goes through ReadCapped, so a link to an endless device, a
// folder or a huge file gives an error instead of exhausting memory.

#include <cstdint>
#include <string>

namespace tg::files {

// Caps for the kinds of file the game reads (bytes).
inline constexpr std::uintmax_t kMaxContentBytes = 64u << 20;   // scenes, templates, assets, sounds
inline constexpr std::uintmax_t kMaxSettingsBytes = 4u << 20;   // input.json, physics_layers.json, build.json
inline constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;    // control scripts

// Reads the regular file at `path` (links followed) into `out` when it holds at most `maxBytes`.
// False with `error` ("<path>: why") for a missing file, a folder or device, or a larger file.
bool ReadCapped(const std::string& path, std::uintmax_t maxBytes, std::string& out, std::string& error);

// True for a relative name inside the content folder: not empty, no "..", no leading '/', no
// backslash and no NUL.
bool SafeContentName(const std::string& name);

} // namespace tg::files
