#pragma once
// Pictures through the real window drawing path for tests: a small window (on SDL's offscreen
// driver when there is no X server) and the picture of a frame, read back as a texture. The file
// is written under the build folder and removed again unless TG_KEEP_SHOTS is set (to look at it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/backends/Backends.h"
#include "engine/core/Engine.h"
#include "engine/render/Texture.h"

namespace tg::testing {

// Null, with the reason in `error`, where no display works.
inline std::unique_ptr<WindowBackends> OpenTestWindow(Engine& engine, int width, int height, std::string& error) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.audio = false;
    wo.vsync = false;
    auto window = std::make_unique<WindowBackends>(engine, wo);
    if (!window->ok(&error)) return nullptr;
    return window;
}

// Draws two frames and returns the second one's picture (GetPixel's row 0 at the top); a failed
// screenshot fails the test and returns null.
inline std::shared_ptr<Texture> TakePicture(Engine& engine, WindowBackends& window, const std::string& name) {
    const auto path = std::filesystem::path(TG_BINARY_DIR) / (name + ".png");
    engine.Frame(1.0f / 60);
    window.RequestScreenshot(path.string());
    engine.Frame(1.0f / 60);
    bool ok = false;
    std::string error;
    EXPECT_TRUE(window.ScreenshotTaken(ok, error) && ok) << error;
    auto image = Texture::LoadFile(path.string(), &error);
    EXPECT_TRUE(image) << error;
    if (!std::getenv("TG_KEEP_SHOTS")) std::filesystem::remove(path);
    return image;
}

}  // namespace tg::testing
