#pragma once
// What the two programs share: the command line, building the engine with its backends,
// loading the start scene, hooks for game features that ride on the run (scripted control,
// telemetry), and the summary line.
//
//   tengates-sim --scene NAME|INDEX [--seconds S] [--seed N] [--frame-dt DT] [--quiet]
//                [--control FILE] [--telemetry FILE.csv] [--mobile] [--offline|--online]
//                [--data-dir DIR] [--content DIR] [--record FILE] [--autopilot] [--end-at-finish]
//   tengates-sim --export-progress FILE.json | --import-progress FILE.json [--data-dir DIR]
//   tengates-sim --rate-vehicles [--frame-dt DT]
//   tengates-sim --replay FILE [--replay-force] [--quiet] [--telemetry FILE.csv] [--content DIR]
//   tengates     the same (scene default 0, runs until the window closes) plus
//                [--resolution WxH] [--fullscreen] [--screenshot-at SECONDS FILE.png] [--debug-view]
//                [--frame-log FILE.csv] [--quality NAME|INDEX]

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace tg::app {

enum class Program { Sim, Window };
enum class Network { Default, Offline, Online };

struct AppOptions {
    Program program = Program::Sim;  // which program parsed the command line
    std::string scene;              // build-list name, path under content/scenes/, or index
    bool sceneGiven = false;
    float seconds = 10.0f;          // s of game time (the window: < 0 runs until closed)
    bool secondsGiven = false;
    uint64_t seed = 1;
    float frameDt = 1.0f / 60.0f;   // s per headless frame
    bool quiet = false;             // no log echo on stderr
    std::string controlFile;        // scripted control for the player's car
    std::string telemetryFile;      // CSV, one row per physics step
    bool autopilot = false;         // a race driver drives the player's car along the level's path
    // The headless run ends once the level's ending has come to rest (its finish screens up and
    // their coins paid, or a game over), at most after `seconds`.
    bool endAtFinish = false;
    bool mobile = false;
    Network network = Network::Default;
    std::string dataDir;            // saved progress folder (empty: the user's data folder)
    std::string contentRoot = "content";
    // Tools of the headless runner, instead of playing a scene.
    std::string exportProgress;     // write the saved keys to this JSON file
    std::string importProgress;     // check and write the saved keys of this JSON file
    bool rateVehicles = false;      // measure the roster's vehicles, print their ratings
    std::string recordFile;         // --record: the replay file written at the end
    std::string replayFile;         // --replay: the run comes from this file
    bool replayForce = false;       // --replay-force: play a replay of other content or build
    bool controlFileIsTemporary = false;  // a replay's script, written for this run
    // The player's own input drives the car when no script does (the window, and replays of
    // window runs); headless, the car otherwise holds still.
    bool playerInputDrives = false;
    // The window only.
    int width = 1280, height = 720;  // px
    bool fullscreen = false;
    // --screenshot-at may be given several times; the shots are taken in order of their times.
    struct Screenshot {
        float at = 0;                // s of game time
        std::string file;            // PNG
    };
    std::vector<Screenshot> screenshots;
    bool debugView = false;
    std::string frameLogFile;        // CSV, one row of phase times per presented frame
    int quality = -1;                // --quality: index of the drawing quality level (-1: keep)
};

// Exit codes of both programs.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;    // the run itself failed (no window, ...)
constexpr int kExitInterrupted = 130;  // Ctrl-C (or SIGTERM): the run ended early, the summary was printed
constexpr int kExitBadInput = 2;   // bad argument, missing or malformed scene

// Parses argv into `out`. Returns -1 to go on, or the exit code to end with at once (0 after
// --help, 2 after a message on `err` for a bad or missing value).
int ParseCommandLine(int argc, char** argv, Program program, AppOptions& out, std::ostream& err);
std::string Usage(Program program);

struct AppContext;

// Features that ride on a run register here from their own files (app/Control*.cpp,
// app/Telemetry*.cpp): `start` runs after the start scene is live and before the first frame
// (false with `error` ends the run with exit 2), `end` after the last frame and before the
// summary line. Hooks run in registration order.
struct AppHook {
    std::string name;
    std::function<bool(AppContext&, std::string& error)> start;
    std::function<void(AppContext&)> end;
};
void AddHook(AppHook hook);

// One run: the engine, the physics world, saved progress and the platform switches.
struct AppContext {
    // What the end hooks could not finish (a telemetry file that could not be written): the
    // programs print each and end with kExitFailure.
    std::vector<std::string> endErrors;
    explicit AppContext(const AppOptions& o);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const AppOptions& options;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<IPhysicsBackend> physics;

    // Resolves the scene option and loads it; false with `error` for an unknown or bad scene.
    bool LoadStartScene(std::string& error);
    bool RunStartHooks(std::string& error);
    void RunEndHooks();
    // Game seconds played so far, counted from the start scene.
    double simSeconds() const;
    // The summary line: scene, frames, fixed steps, game seconds, wall seconds, then the
    // sections game code added (RunReport).
    // The summary line; `extra` adds fields (name and JSON value) after the common ones.
    std::string SummaryLine(double wallSeconds, const std::vector<std::pair<std::string, std::string>>& extra = {}) const;

    std::string sceneName;  // as loaded
    double loadSeconds = 0;     // wall time of reading, building and waking the start scene
    double loadCpuSeconds = 0;  // the processor time the same took (what other programs cannot slow)
    int startFrame = 0;
    uint64_t startFixedSteps = 0;
    double startTime = 0;
};

} // namespace tg::app
