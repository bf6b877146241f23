#pragma once
// Presentation backends for the programs (never for game code). Both sets plug into the Engine's
// seams; the headless set culls (renderer visibility), advances sound state, lays out and routes
// the user interface and plays scripted input, so game behaviour is the same in both.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace tg {

struct WindowOptions {
    int width = 1280, height = 720;   // px
    bool fullscreen = false;
    bool debugView = false;           // start with the debug view shown (F3 toggles)
    bool vsync = true;
    bool audio = true;                // open a sound device
    std::string title = "Ten Gates";
};

// A timed input event for scripted runs and tests: applied at the first frame whose game time
// reaches `time`.
struct ScriptedInputEvent {
    float time = 0;   // s of game time
    InputEvent event;
};

class HeadlessBackends {
public:
    explicit HeadlessBackends(Engine& engine);
    ~HeadlessBackends();
    void Script(std::vector<ScriptedInputEvent> events);   // sorted by time on entry
    // Reads a script file: {"events": [{"time": 1.0, "kind": "KeyDown", "key": "up"}, ...]}.
    bool LoadScript(const std::string& path, std::string* error);
private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

class WindowBackends {
public:
    WindowBackends(Engine& engine, const WindowOptions& options);
    ~WindowBackends();
    // False (and `error`) when no window could be opened; sound failing only silences the game.
    bool ok(std::string* error = nullptr) const;
    // Handles window events; false once the window was closed or Quit was asked.
    bool PumpEvents();
    // Real seconds since the previous frame after pacing to the target frame rate.
    double PaceFrame();
    // Writes the last drawn frame to a PNG (the frame must have been presented).
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
    void SetDebugView(bool on);
    bool audioOk() const;
    // Physics step time for the debug view, ms (the program measures it).
    void SetPhysicsStepMs(double ms);
private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace tg
