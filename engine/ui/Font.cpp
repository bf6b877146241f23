/*
 * Measures and wraps text using the advance widths of one system font, loaded on first use.
 * LineWidth decodes the text with Next and adds up the advances; Wrap calls LineWidth on each
 * trial line. Without a font a fixed estimate per code point takes over, so both functions still
 * give usable results.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

namespace tg::font {

namespace {
struct Loaded {
    std::string path;
    std::vector<unsigned char> data;
    // stb_truetype keeps a pointer into `data`, so those bytes must not be reallocated or freed.
    // Copying a Loaded would leave the copy's info pointing at the original's buffer; moving it
    // keeps the buffer.
    stbtt_fontinfo info{};
    bool ok = false;
    float scaleForUnit = 0;  // scale for a 1-unit line height
};

const Loaded& L() {
    // Runs once per process. A failed search is remembered as well, so a font installed later is
    // not picked up.
    static Loaded l = [] {
        Loaded x;
        const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
        for (const char* c : candidates) {
            std::ifstream f(c, std::ios::binary);
            if (!f) continue;
            x.data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            // The empty check comes first because stb_truetype reads the bytes without being told
            // their length.
            if (!x.data.empty() && stbtt_InitFont(&x.info, x.data.data(), stbtt_GetFontOffsetForIndex(x.data.data(), 0))) {
                x.path = c;
                x.ok = true;
                // ImGui sizes fonts by pixel height the same way (ascent − descent).
                x.scaleForUnit = stbtt_ScaleForPixelHeight(&x.info, 1.0f);
                break;
            }
            // Drops the bytes of a rejected file, so Data() is empty if no candidate works.
            x.data.clear();
        }
        return x;
    }();
    return l;
}

// Next code point of UTF-8 text (invalid bytes read as U+FFFD).
uint32_t Next(const std::string& s, size_t& i) {
    // The caller must ensure i < s.size(). At least this byte is consumed, which guarantees that
    // the callers' loops end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Masks off the length bits of the lead byte. For C3 A9, extra is 1, C3 leaves 3, and (3 << 6)
    // | 0x29 gives U+00E9.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A byte that breaks the sequence is not consumed; the next call starts on it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}
} // namespace

const std::string& Path() { return L().path; }
const std::vector<unsigned char>& Data() { return L().data; }

float LineWidth(const std::string& s, float size) {
    const Loaded& l = L();
    float w = 0;
    size_t i = 0;
    // Counts code points, not bytes: four of them at size 20 measure 4 × 0.55 × 20 = 44.
    if (!l.ok) {
        // The drawing library's own font is roughly half as wide as it is high.
        while (i < s.size()) { Next(s, i); w += 0.55f; }
        return w * size;
    }
    while (i < s.size()) {
        uint32_t cp = Next(s, i);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&l.info, static_cast<int>(cp), &adv, &lsb);
        w += adv * l.scaleForUnit;
    }
    return w * size;
}

std::vector<std::string> Wrap(const std::string& s, float size, float maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The `<=` gives empty text one empty line and keeps a trailing newline: "a\n" yields "a" and
    // "".
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        std::string para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t p = 0;
        while (p <= para.size()) {
            size_t sp = para.find(' ', p);
            std::string word = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
            std::string trial = line.empty() ? word : line + " " + word;
            // The first word of a line is accepted unmeasured, so a word wider than maxWidth stays
            // whole on its own line.
            if (!line.empty() && LineWidth(trial, size) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            if (sp == std::string::npos) break;
            p = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

} // namespace tg::font
