#pragma once
// The OpenGL 3.3 core drawing of a frame (kept to what OpenGL ES 3.0 also has): sun shadow map,
// sky gradient, lit and curved standard materials with fog, point and spot lights, particles and
// trails. Engine-internal; needs a current GL context.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Matrix4x4.h"

namespace tg {

class Camera;
class Renderer;
class Mesh;
struct Texture;
struct FrameScene;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    bool ok(std::string* error) const;

    // Draws every camera of the gathered scene into the default framebuffer of size w × h px
    // (culling runs inside, per camera).
    void DrawFrame(FrameScene& scene, int width, int height);
    // GL texture name for a texture (uploaded on first use or after its version changed).
    unsigned TextureId(const std::shared_ptr<Texture>& t);
    // Reads the default framebuffer (RGBA8, rows from the top).
    std::vector<uint8_t> ReadPixels(int width, int height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tg
