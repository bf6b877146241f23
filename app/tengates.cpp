// tengates: the game in a window. Plays the start scene (the menu by default) until the window
// closes, or for --seconds of game time; --screenshot-at writes frames to PNGs (and ends the
// run when no --seconds was given). Every run is recorded as it goes: F5 keeps the last minute
// as a replay in the user's data folder, --record FILE writes the whole run at the end, and
// --replay FILE plays one back (Tab: a free camera).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/AppCommon.h"
#include "app/FrameLog.h"
#include "app/Replay.h"
#include "app/ReplayFreeCamera.h"
#include "engine/backends/Backends.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/input/Input.h"
#include "engine/render/QualitySettings.h"

namespace {

constexpr double kKeptSeconds = 60;  // F5 keeps this much of the run before the key

// A file that cannot be opened gives an empty string, the same as an empty file; binary mode keeps
// the bytes as they are on disk.
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// <data folder>/replays/replay-20261225-101500.json (a suffix when that name is taken).
std::string NewReplayPath(const std::string& dataDir) {
    namespace fs = std::filesystem;
    // The error code keeps the file system calls below from throwing. When a lookup fails, exists
    // returns false, so the search for a free name ends there too.
    std::error_code ec;
    fs::path folder = tg::app::ReplayFolder(dataDir);
    fs::create_directories(folder, ec);
    std::time_t now = std::time(nullptr);
    // The stamp is UTC and takes 15 characters plus the terminator, so it sorts by time as text.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    fs::path p = folder / (std::string("replay-") + stamp + ".json");
    // The plain name is tried first, then -2, -3 and so on until one is free, so two presses
    // within the same second get separate files.
    for (int i = 2; fs::exists(p, ec); ++i) p = folder / (std::string("replay-") + stamp + "-" + std::to_string(i) + ".json");
    return p.string();
}

} // namespace

int main(int argc, char** argv) {
    using namespace tg;
    app::AppOptions options;
    // A negative result means carry on; zero or more is the exit code to end with at once.
    int rc = app::ParseCommandLine(argc, argv, app::Program::Window, options, std::cerr);
    if (rc >= 0) return rc;
    app::ReplayData replay;
    if (!options.replayFile.empty()) {
        rc = app::PrepareReplay(options, replay, std::cerr);
        if (rc >= 0) return rc;
    }
    if (options.quiet) Debug::SetEcho(false);

    app::AppContext run(options);
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.debugView = options.debugView;
    WindowBackends backends(*run.engine, wo);
    if (options.quality >= 0) QualitySettings::SetQualityLevel(options.quality);
    std::string error;
    if (!backends.ok(&error)) {
        std::fprintf(stderr, "tengates: %s (try SDL_VIDEODRIVER=offscreen, or run under xvfb-run)\n", error.c_str());
        return app::kExitFailure;
    }
    std::unique_ptr<app::ReplayPlayer> player;
    std::unique_ptr<app::ReplayRecorder> recorder;
    app::ReplayFreeCamera freeCamera;
    if (!options.replayFile.empty()) {
        // Progress is restored before the scene loads and before the move below, which hands the
        // data to the player; later reads go through player->data().
        app::RestoreReplayProgress(replay);
        player = std::make_unique<app::ReplayPlayer>(std::move(replay));
        // The free camera gets the events before the player works on the same list, so the order
        // of the two calls matters.
        backends.SetInputFilter([&](std::vector<InputEvent>& events) {
            freeCamera.Feed(events);
            player->PlayInput(events);
        });
        RunReport::AddSection("replay", [&] { return player->ReportJson(); });
    } else {
        recorder = std::make_unique<app::ReplayRecorder>(
            options, options.controlFile.empty() ? std::string() : ReadText(options.controlFile));
        backends.SetInputFilter([&](std::vector<InputEvent>& events) { recorder->RecordInput(events); });
    }
    app::FrameLog frameLog;
    // The steps run left to right and stop at the first failure, whose message is the one printed.
    if (!frameLog.Open(options.frameLogFile, error) || !run.LoadStartScene(error) || !run.RunStartHooks(error)) {
        std::fprintf(stderr, "tengates: %s\n", error.c_str());
        return app::kExitBadInput;
    }
    if (recorder) recorder->SetScene(run.sceneName);
    auto wallStart = std::chrono::steady_clock::now();
    std::vector<app::AppOptions::Screenshot> shots = options.screenshots;
    // Sorting by time lets one index walk the list; shots with equal times keep the order they
    // were given in.
    std::stable_sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    size_t nextShot = 0;  // the shot to ask for next
    bool shotRequested = false;
    int exitCode = app::kExitOk;
    std::string replayFailure;
    while (backends.PumpEvents()) {
        if (player && player->done()) break;
        // A replay shows its recorded steps; before its first shown second it runs unpaced.
        bool catchingUp = player && player->gameTime() < player->data().showFrom;
        // While catching up there is no pacing and the real step is 0, so the free camera gets no
        // time to move either.
        double realDt = catchingUp ? 0.0 : backends.PaceFrame();
        // A replay's step comes from the player, not the clock, so a slow machine still simulates
        // the same steps.
        double dt = player ? player->NextFrameDt() : realDt;
        // This comes after pacing, so the time measured during a pause is dropped instead of
        // reaching the simulation as one large step.
        if (!player && backends.paused()) continue;
        // The request goes in before the frame that reaches the shot's time: for a shot at 2.0
        // with 1.99 simulated and a step of 0.02, 2.01 passes the test. Only one request is open
        // at a time, so shots due together are taken one after another.
        if (nextShot < shots.size() && !shotRequested && run.simSeconds() + dt >= shots[nextShot].at) {
            backends.RequestScreenshot(shots[nextShot].file);
            shotRequested = true;
        }
        if (recorder) recorder->BeginFrame(static_cast<float>(dt));
        freeCamera.Update(static_cast<float>(realDt));
        // Only the engine's frame is timed; event handling and pacing stay outside the figure.
        const auto frameStart = std::chrono::steady_clock::now();
        run.engine->Frame(static_cast<float>(dt));
        frameLog.Add(run.simSeconds(), std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count(),
                     backends.lastFramePhases());
        if (recorder) recorder->EndFrame(run);
        // A failed check does not stop the playback; the message is kept and decides the exit code
        // at the end.
        if (player && !player->EndFrame(run)) replayFailure = player->failure();
        if (recorder && Input::GetKeyDown(KeyCode::F5)) {
            std::string path = NewReplayPath(options.dataDir);
            // At 200 s this asks for the run from 140 s on; before the first minute is up the
            // start is negative, earlier than the run itself.
            if (recorder->Write(path, run.simSeconds() - kKeptSeconds, error))
                Debug::Log("Replay of the last {0} s written to {1}", kKeptSeconds, path);
            else
                Debug::LogError("Replay of the last {0} s not written: {1}", kKeptSeconds, error);
        }
        bool ok = false;
        std::string shotError;
        if (shotRequested && backends.ScreenshotTaken(ok, shotError)) {
            shotRequested = false;
            if (ok) {
                Debug::Log("Screenshot written to {0}", shots[nextShot].file);
            } else {
                std::fprintf(stderr, "tengates: screenshot failed: %s\n", shotError.c_str());
                exitCode = app::kExitFailure;
            }
            // A failed shot is passed over as well, so it is not retried and cannot hold up the
            // shots after it.
            ++nextShot;
            if (nextShot == shots.size() && !options.secondsGiven) break;
        }
        // Tested after the frame, so the run may go past the limit by part of a step.
        if (options.secondsGiven && run.simSeconds() >= options.seconds) break;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The hooks run before the summary and before endErrors is read, since both report on the
    // finished run.
    run.RunEndHooks();
    if (recorder && !options.recordFile.empty() && !recorder->Write(options.recordFile, 0, error)) {
        std::fprintf(stderr, "tengates: %s\n", error.c_str());
        exitCode = app::kExitFailure;
    }
    for (const std::string& e : run.endErrors) std::fprintf(stderr, "tengates: %s\n", e.c_str());
    if (!run.endErrors.empty()) exitCode = app::kExitFailure;
    std::fflush(stdout);
    std::fprintf(stdout, "%s\n", run.SummaryLine(wall, {{"frame_phases_ms", frameLog.MeansJson()}}).c_str());
    std::fflush(stdout);
    if (options.controlFileIsTemporary) {
        std::error_code ec;
        std::filesystem::remove(options.controlFile, ec);
    }
    // A replay failure comes last so that the summary is still printed, and it overrides the exit
    // code gathered so far.
    if (!replayFailure.empty()) {
        std::fprintf(stderr, "tengates: %s\n", replayFailure.c_str());
        return app::kExitFailure;
    }
    return exitCode;
}
