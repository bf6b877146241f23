// tengates: the game in a window. Plays the start scene (the menu by default) until the window
// closes, or for --seconds of game time; --screenshot-at writes one frame to a PNG (and ends the
// run when no --seconds was given).

#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/AppCommon.h"
#include "app/FrameLog.h"
#include "engine/backends/Backends.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    using namespace tg;
    app::AppOptions options;
    int rc = app::ParseCommandLine(argc, argv, app::Program::Window, options, std::cerr);
    if (rc >= 0) return rc;
    if (options.quiet) Debug::SetEcho(false);

    app::AppContext run(options);
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.debugView = options.debugView;
    WindowBackends backends(*run.engine, wo);
    std::string error;
    if (!backends.ok(&error)) {
        std::fprintf(stderr, "tengates: %s (try SDL_VIDEODRIVER=offscreen, or run under xvfb-run)\n", error.c_str());
        return app::kExitFailure;
    }
    app::FrameLog frameLog;
    if (!frameLog.Open(options.frameLogFile, error) || !run.LoadStartScene(error) || !run.RunStartHooks(error)) {
        std::fprintf(stderr, "tengates: %s\n", error.c_str());
        return app::kExitBadInput;
    }
    auto wallStart = std::chrono::steady_clock::now();
    bool shotRequested = false, shotDone = false;
    int exitCode = app::kExitOk;
    while (backends.PumpEvents()) {
        double dt = backends.PaceFrame();
        if (backends.paused()) continue;
        if (options.screenshotAt >= 0 && !shotRequested && run.simSeconds() + dt >= options.screenshotAt) {
            backends.RequestScreenshot(options.screenshotFile);
            shotRequested = true;
        }
        const auto frameStart = std::chrono::steady_clock::now();
        run.engine->Frame(static_cast<float>(dt));
        frameLog.Add(run.simSeconds(), std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count(),
                     backends.lastFramePhases());
        bool ok = false;
        std::string shotError;
        if (shotRequested && !shotDone && backends.ScreenshotTaken(ok, shotError)) {
            shotDone = true;
            if (ok) {
                Debug::Log("Screenshot written to {0}", options.screenshotFile);
            } else {
                std::fprintf(stderr, "tengates: screenshot failed: %s\n", shotError.c_str());
                exitCode = app::kExitFailure;
            }
            if (!options.secondsGiven) break;
        }
        if (options.secondsGiven && run.simSeconds() >= options.seconds) break;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    run.RunEndHooks();
    for (const std::string& e : run.endErrors) std::fprintf(stderr, "tengates: %s\n", e.c_str());
    if (!run.endErrors.empty()) exitCode = app::kExitFailure;
    std::fflush(stdout);
    std::fprintf(stdout, "%s\n", run.SummaryLine(wall, {{"frame_phases_ms", frameLog.MeansJson()}}).c_str());
    std::fflush(stdout);
    return exitCode;
}
