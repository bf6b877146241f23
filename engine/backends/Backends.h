#pragma once
// Presentation backends for the programs (never for game code). Both sets plug into the Engine's
// seams; the headless set culls (renderer visibility), advances sound state, lays out and routes
// the user interface and plays scripted input, so game behaviour is the same in both.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace tg {

struct WindowOptions {
    int width = 1280, height = 720;   // px
    bool fullscreen = false;
    bool debugView = false;           // start with the debug view shown (F12 toggles)
    bool vsync = true;                // false: no vertical sync, and no pacing without a target rate
    bool audio = true;                // open a sound device
    std::string audioDevice;          // OpenAL device name; empty: the system's default
    std::string title = "Ten Gates";
};

// Sees each frame's device events before they are applied, and may change them: a recording
// keeps them, a replay puts the recorded ones in their place.
using InputEventFilter = std::function<void(std::vector<InputEvent>& events)>;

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
    void SetInputFilter(InputEventFilter filter);
private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// Where the window's last frame spent its time outside the game's own updates, ms of wall time.
struct FramePhases {
    double physicsMs = 0;    // physics steps of the frame
    int physicsSteps = 0;
    double cullingMs = 0;    // the traversal that finds what to draw, camera notices and culling
    double drawMs = 0;       // draw submission of the scene and the user interface
    double presentMs = 0;    // handing the frame to the screen (buffer swap)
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
    // Writes the next drawn frame to a PNG (read before the buffers swap). The result is
    // available once that frame has been presented.
    void RequestScreenshot(const std::string& path);
    // True once a requested screenshot was taken; `ok` and `error` tell how it went.
    bool ScreenshotTaken(bool& ok, std::string& error) const;
    bool audioOk() const;
    // The notice shown over the game for the first seconds of the run (a sound device that
    // could not be opened: the game is mute, and says why once); empty when none is showing.
    std::string notice() const;
    // Minimised, or unfocused without runInBackground: the program skips frames (the pause
    // notice has reached every component).
    bool paused() const;
    // The phases of the last presented frame.
    const FramePhases& lastFramePhases() const;
    void SetInputFilter(InputEventFilter filter);
private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace tg
