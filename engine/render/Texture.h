#pragma once
// RGBA8 textures: loaded from PNG/JPEG under content/ (stb), or generated ("generated:checker",
// "generated:asphalt", "generated:grass", "generated:dirt", "generated:kerb", "generated:white").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"

namespace tg {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // RGBA8, rows from the top
    bool repeat = true;            // wrap mode: repeat, else clamp
    bool mipmaps = true;
    uint64_t version = 1;          // bump after writing pixels (re-upload)

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);

    // Cached by name; null (with one logged error) when the file is missing or unreadable.
    static std::shared_ptr<Texture> Find(const std::string& name);
    static std::shared_ptr<Texture> Generate(const std::string& kind, int size = 256);
    // Reads an image file (any path); null and `error` on failure.
    static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string* error = nullptr);
    // Writes a PNG (screenshots). False and `error` on failure.
    static bool WritePng(const std::string& path, int width, int height, const uint8_t* rgbaTopDown,
                         std::string* error = nullptr);
};

} // namespace tg
