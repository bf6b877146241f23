// tengates-sim: plays a scene headless for a number of game seconds, prints the log, and ends
// with the summary line, one JSON object, as the last line on stdout. With --record it also
// writes a replay of the run; with --replay it plays one back and checks it as it goes.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>
#include <memory>
#include <sstream>

#include "app/AppCommon.h"
#include "app/Replay.h"
#include "engine/backends/Backends.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Prefs.h"
#include "engine/core/GameObject.h"
#include "flow/LevelReport.h"
#include "flow/ProgressTransfer.h"
#include "flow/VehicleRating.h"
#include "flow/VehicleRoster.h"

namespace {

using namespace tg;

// --export-progress / --import-progress: the player's saved progress (the user's data folder, or
// --data-dir), to or from a JSON file.
int TransferProgress(const app::AppOptions& options) {
    app::AppContext run(options);
    if (options.dataDir.empty()) Prefs::OpenDatabase(Prefs::DefaultDatabasePath());
    if (!Prefs::Notice().empty()) std::fprintf(stderr, "tengates-sim: %s\n", Prefs::Notice().c_str());
    std::string error;
    if (!options.exportProgress.empty()) {
        VehicleRoster* roster = VehicleRoster::Get();
        if (!ProgressTransfer::Export(options.exportProgress, roster ? roster->Count() : 0, error)) {
            std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
            return app::kExitFailure;
        }
        std::fprintf(stdout, "Saved progress of %s written to %s\n", Prefs::DatabasePath().c_str(), options.exportProgress.c_str());
        return app::kExitOk;
    }
    if (!ProgressTransfer::Import(options.importProgress, error)) {
        std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
        return app::kExitBadInput;
    }
    if (!Prefs::Persistent()) {
        std::fprintf(stderr, "tengates-sim: the store cannot be written; nothing was imported for good\n");
        return app::kExitFailure;
    }
    std::fprintf(stdout, "Saved progress in %s read from %s\n", Prefs::DatabasePath().c_str(), options.importProgress.c_str());
    return app::kExitOk;
}

// --rate-vehicles: one JSON line per roster vehicle with its figures and ratings.
int RateVehicles(const app::AppOptions& options) {
    app::AppContext run(options);
    VehicleRoster* roster = VehicleRoster::Get();
    if (!roster) {
        std::fprintf(stderr, "tengates-sim: no roster (content/resources/Roster.json)\n");
        return app::kExitBadInput;
    }
    for (int i = 0; i < roster->Count(); ++i) {
        const RosterVehicle& v = *roster->At(i);
        GameObject* original = v.Template.Get();
        VehicleFigures f;
        std::string error;
        if (!original || !MeasureVehicle(*run.engine, *original, options.frameDt, f, error)) {
            std::fprintf(stderr, "tengates-sim: vehicle %d (%s): %s\n", i, v.Name.c_str(), original ? error.c_str() : "no template");
            return app::kExitFailure;
        }
        const VehicleRatings r = RateFigures(f);
        std::fprintf(stdout,
                     "{\"index\": %d, \"name\": \"%s\", \"top_speed_kmh\": %.1f, \"zero_to_100_s\": %.2f, \"stop_100_m\": %.1f, "
                     "\"boost_gain\": %.3f, \"Speed\": %d, \"Brake\": %d, \"Engine\": %d, \"Nitro\": %d}\n",
                     i, v.Name.c_str(), f.topSpeedKmh, f.zeroTo100, f.stop100, f.boostGain, r.speed, r.brake, r.engine, r.nitro);
        std::fflush(stdout);
    }
    return app::kExitOk;
}

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

// Set by Ctrl-C: the run ends after the frame under way, so the telemetry's last row is whole
// and the summary still comes. A second Ctrl-C ends the program at once.
volatile std::sig_atomic_t g_Interrupted = 0;
extern "C" void OnInterrupt(int) { g_Interrupted = 1; }

int main(int argc, char** argv) {
    using namespace tg;
    app::AppOptions options;
    int rc = app::ParseCommandLine(argc, argv, app::Program::Sim, options, std::cerr);
    if (rc >= 0) return rc;
    app::ReplayData replay;
    if (!options.replayFile.empty()) {
        rc = app::PrepareReplay(options, replay, std::cerr);
        if (rc >= 0) return rc;
    }

    if (!options.exportProgress.empty() || !options.importProgress.empty() || options.rateVehicles) {
        Debug::SetEcho(false);
        Debug::AddSink([](LogLevel level, const std::string& text) {
            if (level == LogLevel::Error) std::fprintf(stderr, "[error] %s\n", text.c_str());
        });
        return options.rateVehicles ? RateVehicles(options) : TransferProgress(options);
    }

    // The log goes to stdout in order with everything else, so the summary is always last.
    Debug::SetEcho(false);
    if (!options.quiet)
        Debug::AddSink([](LogLevel level, const std::string& text) {
            std::fprintf(stdout, "%s%s\n", level == LogLevel::Error ? "[error] " : "", text.c_str());
        });

    // Errors logged while the scene loads and wakes (up to the end of its first frame) are
    // errors of the content: the run goes on with the fallbacks, and ends with exit code 2.
    int loadErrors = 0;
    std::string firstLoadError;
    bool loading = true;
    const int loadSink = Debug::AddSink([&](LogLevel level, const std::string& text) {
        if (!loading || level != LogLevel::Error) return;
        if (loadErrors++ < 3) firstLoadError += (firstLoadError.empty() ? "" : "; ") + text.substr(0, 300);
    });

    std::string line, replayFailure;
    int exitCode = app::kExitOk;
    std::vector<std::string> endErrors;
    {
        app::AppContext run(options);
        HeadlessBackends backends(*run.engine);
        std::unique_ptr<app::ReplayPlayer> player;
        std::unique_ptr<app::ReplayRecorder> recorder;
        if (!options.replayFile.empty()) {
            app::RestoreReplayProgress(replay);
            player = std::make_unique<app::ReplayPlayer>(std::move(replay));
            backends.SetInputFilter([&](std::vector<InputEvent>& events) { player->PlayInput(events); });
            RunReport::AddSection("replay", [&] { return player->ReportJson(); });
        } else if (!options.recordFile.empty()) {
            recorder = std::make_unique<app::ReplayRecorder>(
                options, options.controlFile.empty() ? std::string() : ReadText(options.controlFile));
            backends.SetInputFilter([&](std::vector<InputEvent>& events) { recorder->RecordInput(events); });
        }
        std::string error;
        if (!run.LoadStartScene(error)) {
            std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
            return app::kExitBadInput;
        }
        if (recorder) recorder->SetScene(run.sceneName);
        if (!run.RunStartHooks(error)) {
            std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
            return app::kExitBadInput;
        }
        auto wallStart = std::chrono::steady_clock::now();
        struct sigaction sa {};
        sa.sa_handler = OnInterrupt;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        if (player) {
            while (!player->done() && !run.engine->quitRequested() && !g_Interrupted) {
                run.engine->Frame(player->NextFrameDt());
                loading = false;  // the first frame ran the creation calls
                if (!player->EndFrame(run)) replayFailure = player->failure();
            }
        } else {
            const int64_t frames = Engine::FramesFor(options.seconds, options.frameDt);
            for (int64_t i = 0; i < frames && !run.engine->quitRequested() && !g_Interrupted; ++i) {
                if (recorder) recorder->BeginFrame(options.frameDt);
                run.engine->Frame(options.frameDt);
                loading = false;  // the first frame ran the creation calls
                if (recorder) recorder->EndFrame(run);
                if (options.endAtFinish && LevelReport::Ended()) break;
            }
        }
        loading = false;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        run.RunEndHooks();
        endErrors = run.endErrors;
        if (recorder && !recorder->Write(options.recordFile, 0, error)) {
            std::fprintf(stderr, "tengates-sim: %s\n", error.c_str());
            exitCode = app::kExitFailure;
        }
        line = run.SummaryLine(wall);
        // The scene unloads here; its destroy calls may still log, and the summary stays last.
    }
    if (options.controlFileIsTemporary) {
        std::error_code ec;
        std::filesystem::remove(options.controlFile, ec);
    }
    std::fflush(stdout);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    for (const std::string& e : endErrors) std::fprintf(stderr, "tengates-sim: %s\n", e.c_str());
    Debug::RemoveSink(loadSink);
    if (loadErrors > 0) {
        std::fprintf(stderr, "tengates-sim: the content loaded with %d error%s (%s)\n", loadErrors, loadErrors == 1 ? "" : "s",
                     firstLoadError.c_str());
    }
    if (!replayFailure.empty()) {
        std::fprintf(stderr, "tengates-sim: %s\n", replayFailure.c_str());
        return app::kExitFailure;
    }
    if (g_Interrupted) {
        std::fprintf(stderr, "tengates-sim: interrupted; the summary covers the game time run so far\n");
        return app::kExitInterrupted;
    }
    if (!endErrors.empty() || exitCode != app::kExitOk) return app::kExitFailure;
    return loadErrors > 0 ? app::kExitBadInput : app::kExitOk;
}
