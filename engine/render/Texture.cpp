/*
 * Makes textures as rows of RGBA bytes, either generated from a kind name or decoded from an image
 * file, and writes such bytes out as PNG. Find is the cached way in: it sends names starting with
 * "generated:" to Generate and others to LoadFile under the content root, then shares the result
 * with later callers. Generate and LoadFile themselves build a new texture on each call.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <map>

#include "engine/core/Asset.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/math/Curve.h"
#include "engine/math/Mathf.h"

namespace tg {

namespace {
// Clamping first keeps the cast within a byte, and adding 0.5 makes it round rather than truncate:
// 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Textures of the running engine's content root.
const EngineState<std::map<std::string, std::shared_ptr<Texture>>> s_Cache;
std::map<std::string, std::shared_ptr<Texture>>& Cache() { return s_Cache.Get(); }
} // namespace

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
    // Pixels lie row by row, four bytes each: in a texture 4 wide, pixel (1, 2) starts at byte (2
    // * 4 + 1) * 4 = 36.
    const uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    // Writes outside the image are dropped, matching GetPixel, which reads clear there.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
    p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> Texture::Generate(const std::string& kind, int size) {
    // The lower limit also keeps the divisions by size below away from zero.
    size = Mathf::Clamp(size, 4, 2048);
    auto t = std::make_shared<Texture>();
    t->name = "generated:" + kind;
    t->width = t->height = size;
    t->pixels.resize(static_cast<size_t>(size * size * 4));
    // Noise that tiles: sample on a torus so the repeat does not show a seam.
    auto tileNoise = [&](float u, float v, float freq, float seed) {
        // u and v become angles, so 0 and 1 land on the same point and opposite edges match. The
        // result is the mean of two noise samples.
        float a = u * 2 * Mathf::PI, b = v * 2 * Mathf::PI;
        return PerlinNoise(std::cos(a) * freq + seed, std::sin(a) * freq + std::cos(b) * freq) * 0.5f +
               PerlinNoise(std::sin(b) * freq + seed * 2, std::cos(b) * freq + std::sin(a) * freq) * 0.5f;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // u and v stop one pixel short of 1, so the last column leads into the first instead
            // of repeating it.
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            Color c = Color::White();
            uint32_t h = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663);
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            // The low 16 bits of the hash, scaled to 0 … 1, give each pixel a speckle that depends
            // only on its coordinates.
            float grain = static_cast<float>(h & 0xffff) / 65535.0f;
            if (kind == "checker") {
                // Eight cells each way, coloured by whether the cell numbers add up to an even
                // number. At size 256 a cell is 32 pixels, so (40, 0) is in cell 1 + 0 and comes
                // out dark.
                bool on = ((x * 8 / size) + (y * 8 / size)) % 2 == 0;
                c = on ? Color(0.85f, 0.85f, 0.85f) : Color(0.35f, 0.35f, 0.38f);
            } else if (kind == "asphalt") {
                float n = tileNoise(u, v, 3.0f, 1.7f);
                // Centring the grain on zero lets it roughen the surface by up to 0.035 either way
                // without shifting its average brightness.
                float g = 0.28f + 0.08f * n + 0.07f * (grain - 0.5f);
                c = {g, g, g * 1.03f};
            } else if (kind == "grass") {
                float n = tileNoise(u, v, 4.0f, 5.1f);
                c = {0.22f + 0.1f * n + 0.05f * grain, 0.42f + 0.14f * n + 0.08f * grain, 0.16f + 0.05f * n};
            } else if (kind == "dirt") {
                float n = tileNoise(u, v, 3.0f, 9.3f);
                c = {0.45f + 0.12f * n + 0.05f * grain, 0.36f + 0.1f * n + 0.04f * grain, 0.25f + 0.06f * n};
            } else if (kind == "sand") {
                float n = tileNoise(u, v, 2.0f, 3.3f);
                c = {0.78f + 0.08f * n + 0.04f * grain, 0.7f + 0.08f * n + 0.04f * grain, 0.5f + 0.05f * n};
            } else if (kind == "gravel") {
                float n = tileNoise(u, v, 12.0f, 7.7f);
                float g = 0.45f + 0.2f * n + 0.15f * (grain - 0.5f);
                c = {g, g * 0.97f, g * 0.92f};
            } else if (kind == "kerb") {
                // Four bands along y, red first: at size 256, rows 0 to 63 are red and 64 to 127
                // white.
                c = (y * 4 / size) % 2 == 0 ? Color(0.85f, 0.1f, 0.08f) : Color(0.95f, 0.95f, 0.95f);
            } else if (kind == "white") {
                c = Color::White();
            } else {
                // An unknown kind ends up here at the very first pixel, so it is logged once per
                // call and no half-drawn texture gets out.
                Debug::LogError("Texture \"generated:{0}\" is unknown (checker, asphalt, grass, dirt, sand, gravel, kerb, white)", kind);
                return nullptr;
            }
            t->SetPixel(x, y, c);
        }
    return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds, which the four-byte pixel layout depends
    // on; n receives the file's own channel count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read the image");
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = path;
    t->width = w;
    t->height = h;
    // The bytes are copied because the decoder's buffer is freed right after. Widening w first
    // makes the whole product a size_t.
    t->pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return t;
}

std::shared_ptr<Texture> Texture::Find(const std::string& name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Texture> t;
    if (name.rfind("generated:", 0) == 0) {
        // Skips the ten characters of "generated:", leaving the kind.
        t = Generate(name.substr(10));
    } else {
        std::string err;
        t = LoadFile(Resources::ContentRoot() + "/" + name, &err);
        if (!t) Debug::LogError("Texture \"{0}\": {1}", name, err);
    }
    cache[name] = t;  // failures are cached too, so the error is logged once
    return t;
}

bool Texture::WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
    if (width <= 0 || height <= 0 || !rgba) {
        if (error) *error = "nothing to write";
        return false;
    }
    // The last argument is the byte length of a row, so rgba must hold its rows without padding
    // between them.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        if (error) *error = path + ": cannot write the file (does its folder exist?)";
        return false;
    }
    return true;
}

} // namespace tg
