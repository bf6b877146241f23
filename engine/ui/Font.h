#pragma once
// Text metrics of the game's font, the same headless and in the window (internal to the engine).

#include <string>
#include <vector>

namespace tg::font {

// The font file in use ("" when none was found and the fallback metrics apply).
const std::string& Path();
// The TTF bytes, for the drawing backend (empty when none).
const std::vector<unsigned char>& Data();
// Width in the same units as `size` (the line height) of one line of UTF-8 text.
float LineWidth(const std::string& utf8, float size);
// Breaks UTF-8 text at spaces so that each line is at most `maxWidth` wide (explicit newlines
// kept).
std::vector<std::string> Wrap(const std::string& utf8, float size, float maxWidth);

} // namespace tg::font
