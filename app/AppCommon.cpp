// The command line and the run shared by tengates and tengates-sim.

#include "app/AppCommon.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/RunReport.h"
#include "engine/core/Scene.h"
#include "engine/core/TextParse.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/render/QualitySettings.h"

namespace tg::app {

namespace {

// A function-local static is built on first use, so registrars that run during static
// initialisation, such as s_RegisterAds, can add hooks before main whichever source file is
// initialised first. A plain global here might not be constructed yet when they run.
std::vector<AppHook>& Hooks() {
    static std::vector<AppHook> h;
    return h;
}

// The longest run and the shortest frame the programs accept: a day of game time, and frames of
// a tenth of a millisecond (so a run is at most 864 million frames, a count that fits).
constexpr float kMaxSeconds = 86400;
constexpr float kMinFrameDt = 0.0001f;

// %g drops trailing zeros and rounds to six significant digits, so a float 0.1, which widens to
// about 0.100000001, prints as 0.1 in messages.
std::string FormatSeconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(s));
    return buf;
}

// strtoull accepts a minus sign and wraps the result ("-1" would give 18446744073709551615), hence
// the refusal of a leading sign. errno is cleared first because the call sets it on overflow but
// never resets it, and the check on end rejects trailing text such as "12x". On failure `out`
// keeps its old value.
bool ParseUnsigned(const std::string& s, uint64_t& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    out = v;
    return true;
}

// The nine-digit limit keeps the value at or below 999999999, which fits an int, so callers can
// pass the string to atoi or stoi without overflow. A longer run of digits counts as a name, not
// an index.
bool AllDigits(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Processor time of the calling thread only, so work done on other threads does not show. One
// reading means little by itself; LoadStartScene uses the difference between two. A failed clock
// read gives 0.
double ThreadCpuSeconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string ProgramName(Program p) { return p == Program::Sim ? "tengates-sim" : "tengates"; }

} // namespace

std::string Usage(Program p) {
    std::string u = "usage: " + ProgramName(p) +
                    (p == Program::Sim ? " --scene NAME|INDEX" : " [--scene NAME|INDEX]") +
                    " [--seconds S] [--seed N] [--frame-dt DT] [--quiet]\n"
                    "       [--control FILE] [--telemetry FILE.csv] [--mobile] [--offline|--online]\n"
                    "       [--data-dir DIR] [--content DIR] [--record FILE] [--autopilot]" +
                    (p == Program::Sim ? std::string(" [--end-at-finish]") : std::string()) + "\n"
                    "   or: " + ProgramName(p) + " --replay FILE [--replay-force] [--quiet] [--telemetry FILE.csv] [--content DIR]";
    if (p == Program::Window)
        u += "\n       [--resolution WxH] [--fullscreen] [--screenshot-at SECONDS FILE.png] [--debug-view]"
             "\n       [--frame-log FILE.csv] [--quality NAME|INDEX]";
    return u + "\n";
}

// One pass from left to right fills `o` directly: a repeated option overwrites the earlier value,
// except --screenshot-at, which appends. Rules that involve several options wait until after the
// loop, because options may come in any order. When an exit code is returned, `o` may be partly
// filled.
int ParseCommandLine(int argc, char** argv, Program program, AppOptions& o, std::ostream& err) {
    const std::string prog = ProgramName(program);
    o.program = program;
    // The window's defaults go in before the arguments are read, so options can override them. The
    // -1 that means "until closed" comes only from here, since --seconds refuses zero and negative
    // values.
    if (program == Program::Window) {
        o.seconds = -1;
        o.scene = "0";
        o.playerInputDrives = true;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // Prints the message and the usage text, then yields the exit code, so each bad argument ends
    // parsing with a single `return fail(...)`.
    auto fail = [&](const std::string& msg) {
        err << prog << ": " << msg << "\n" << Usage(program);
        return kExitBadInput;
    };
    bool online = false, offline = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string inlineValue;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            // Splitting at the first '=' leaves later ones in the value: "--data-dir=a=b" becomes
            // the option "--data-dir" with the value "a=b".
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        // Takes the value after '=' when there is one, otherwise the next argument, advancing `i`
        // so that the loop does not read it again as an option. The next argument is taken
        // whatever it starts with, which is how "--seconds -5" reaches the range check and gets
        // its own message.
        auto value = [&](std::string& v) {
            if (hasInline) { v = inlineValue; return true; }
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            err << Usage(program);
            return kExitOk;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return fail("--scene expects a scene name or build index");
            o.scene = v;
            o.sceneGiven = true;
        } else if (a == "--seconds") {
            if (!value(v) || !ParseFloat(v, o.seconds) || o.seconds <= 0 || o.seconds > kMaxSeconds)
                return fail("--seconds expects a positive number of seconds, at most " + std::to_string(static_cast<int>(kMaxSeconds)) +
                            " (a day), got \"" + v + "\"");
            o.secondsGiven = true;
        } else if (a == "--seed") {
            if (!value(v) || !ParseUnsigned(v, o.seed)) return fail("--seed expects a whole number 0 or above, got \"" + v + "\"");
        } else if (a == "--frame-dt") {
            // A frame never advances the game by more than the frame time limit, so a longer
            // frame could not be run as asked.
            if (!value(v) || !ParseFloat(v, o.frameDt) || o.frameDt < kMinFrameDt || o.frameDt > Time::maximumDeltaTime())
                return fail("--frame-dt expects seconds per frame from 0.0001 to the frame time limit " +
                            FormatSeconds(Time::maximumDeltaTime()) + ", got \"" + v + "\"");
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--control") {
            if (!value(v) || v.empty()) return fail("--control expects a control script file");
            std::ifstream f(v);
            if (!f) return fail("--control file \"" + v + "\" cannot be read");
            std::error_code ec;
            // Opening a stream can succeed on a directory on some platforms, so being readable is
            // not enough to prove this is a script file.
            if (!std::filesystem::is_regular_file(v, ec)) return fail("--control file \"" + v + "\" is not a regular file");
            // With an error code, file_size reports failure as the largest unsigned value, so a
            // file whose size cannot be read is refused here too. The shift by 20 turns bytes into
            // whole megabytes for the message.
            if (std::filesystem::file_size(v, ec) > files::kMaxScriptBytes)
                return fail("--control file \"" + v + "\" is larger than " + std::to_string(files::kMaxScriptBytes >> 20) + " MB");
            o.controlFile = v;
        } else if (a == "--telemetry") {
            if (!value(v) || v.empty()) return fail("--telemetry expects a CSV file to write");
            std::filesystem::path p(v);
            std::error_code ec;
            // A bare "run.csv" has no parent path and goes to the current folder, so there is
            // nothing to check; "out/run.csv" needs "out" to exist already. Checking now reports a
            // mistyped folder before the run is played, not after it.
            if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec))
                return fail("--telemetry folder \"" + p.parent_path().string() + "\" does not exist");
            o.telemetryFile = v;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (program == Program::Sim && a == "--end-at-finish") {
            o.endAtFinish = true;
        } else if (a == "--mobile") {
            o.mobile = true;
        } else if (a == "--offline") {
            offline = true;
            o.network = Network::Offline;
        } else if (a == "--online") {
            online = true;
            o.network = Network::Online;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir expects a folder");
            o.dataDir = v;
        } else if (a == "--content") {
            std::error_code ec;
            if (!value(v) || !std::filesystem::is_directory(v, ec)) return fail("--content expects an existing folder, got \"" + v + "\"");
            o.contentRoot = v;
        } else if (program == Program::Sim && (a == "--export-progress" || a == "--import-progress")) {
            // The conditional yields the chosen field itself, not a copy, so the assignment stores
            // into that option.
            if (!value(v) || v.empty()) return fail(a + " expects a JSON file");
            (a == "--export-progress" ? o.exportProgress : o.importProgress) = v;
        } else if (program == Program::Sim && a == "--rate-vehicles") {
            o.rateVehicles = true;
        } else if (a == "--record") {
            if (!value(v) || v.empty()) return fail("--record expects a replay file to write");
            std::filesystem::path p(v);
            std::error_code ec;
            if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec))
                return fail("--record folder \"" + p.parent_path().string() + "\" does not exist");
            o.recordFile = v;
        } else if (a == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay expects a replay file");
            o.replayFile = v;
        } else if (a == "--replay-force") {
            o.replayForce = true;
        } else if (program == Program::Window && a == "--resolution") {
            int w = 0, h = 0;
            char x = 0, extra = 0;
            std::istringstream s(value(v) ? v : "");
            // Reading one more character after the height catches trailing text: "1280x720p" is
            // refused, as is "1280*720" for its separator. A missing value gives an empty stream,
            // which fails at the width and lands in the same message.
            if (!(s >> w >> x >> h) || x != 'x' || (s >> extra) || w < 64 || h < 64 || w > 16384 || h > 16384)
                return fail("--resolution expects WIDTHxHEIGHT in pixels (64 … 16384), got \"" + v + "\"");
            o.width = w;
            o.height = h;
        } else if (program == Program::Window && a == "--fullscreen") {
            o.fullscreen = true;
        } else if (program == Program::Window && a == "--debug-view") {
            o.debugView = true;
        } else if (program == Program::Window && a == "--frame-log") {
            if (!value(v) || v.empty()) return fail("--frame-log expects a CSV file to write");
            std::filesystem::path p(v);
            std::error_code ec;
            if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec))
                return fail("--frame-log folder \"" + p.parent_path().string() + "\" does not exist");
            o.frameLogFile = v;
        } else if (program == Program::Window && a == "--quality") {
            const std::vector<std::string> names = QualitySettings::names();
            int index = -1;
            if (value(v)) {
                // Names are tried before indexes, so a level whose name is a number is found by
                // that name. AllDigits runs before stoi, which would throw on text that is not a
                // number. A missing value leaves index at -1 and falls into the error below.
                for (size_t k = 0; k < names.size(); ++k)
                    if (names[k] == v) index = static_cast<int>(k);
                if (index < 0 && AllDigits(v) && std::stoi(v) < static_cast<int>(names.size())) index = std::stoi(v);
            }
            if (index < 0) {
                std::string list;
                for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
                return fail("--quality expects a level name (" + list + ") or its index, got \"" + v + "\"");
            }
            o.quality = index;
        } else if (program == Program::Window && a == "--screenshot-at") {
            AppOptions::Screenshot shot;
            if (!value(v) || !ParseFloat(v, shot.at) || shot.at < 0)
                return fail("--screenshot-at expects seconds (0 or more) and a PNG file, got \"" + v + "\"");
            if (i + 1 >= args.size()) return fail("--screenshot-at expects a PNG file after the seconds");
            // This option takes two values. The seconds may be attached with '=', but the file is
            // always the following argument, as in "--screenshot-at=3 shot.png".
            shot.file = args[++i];
            const std::string& f = shot.file;
            // At least five characters means one before the extension, so ".png" alone is refused.
            // The length test must come first: for a shorter string, size() - 4 would wrap around
            // and substr would throw.
            if (f.size() < 5 || f.substr(f.size() - 4) != ".png") return fail("--screenshot-at expects a file ending in .png, got \"" + f + "\"");
            o.screenshots.push_back(shot);
        } else {
            // Quotes the argument as typed, because `a` has lost anything after '='. No branch
            // took a value, so `i` still points at it.
            return fail("unknown option \"" + args[i] + "\"");
        }
    }
    // Both flags are needed because o.network keeps only the last choice and could not show that
    // the two were given together.
    if (online && offline) return fail("--offline and --online exclude each other");
    if (o.autopilot && !o.controlFile.empty()) return fail("--autopilot and --control exclude each other (both drive the player's car)");
    if (!o.telemetryFile.empty() && !o.controlFile.empty()) {
        // Writing the telemetry over the script that drives the run would destroy the script.
        std::error_code ec;
        // The path comparison works even if the telemetry file does not exist yet and sees through
        // different spellings and symbolic links. equivalent() compares the files themselves,
        // which also catches a hard link to the script under another name.
        const bool same = std::filesystem::weakly_canonical(o.telemetryFile, ec) == std::filesystem::weakly_canonical(o.controlFile, ec) ||
                          std::filesystem::equivalent(o.telemetryFile, o.controlFile, ec);
        if (same) return fail("--telemetry \"" + o.telemetryFile + "\" is the --control script; name another file");
    }
    if (!o.replayFile.empty()) {
        // The replay file holds the run: what would change it cannot be given beside it.
        for (const char* opt : {"--scene", "--seconds", "--seed", "--frame-dt", "--control", "--mobile", "--offline",
                                "--online", "--data-dir", "--record", "--autopilot", "--end-at-finish"})
            for (const std::string& given : args)
                if (given == opt || given.rfind(std::string(opt) + "=", 0) == 0)
                    return fail(std::string(opt) + " cannot be given with --replay (the replay file holds the run)");
        // Returning here skips the checks below, so a replay needs no --scene.
        return -1;
    }
    if (o.replayForce) return fail("--replay-force goes with --replay");
    // Each term is a bool that counts as 0 or 1, so the sum is the number of tools asked for.
    const int tools = !o.exportProgress.empty() + !o.importProgress.empty() + o.rateVehicles;
    if (tools > 1) return fail("--export-progress, --import-progress and --rate-vehicles exclude each other");
    // The window has scene "0" as its default and a tool plays no scene, so only a plain headless
    // run must name one.
    if (program == Program::Sim && !o.sceneGiven && tools == 0) return fail("--scene is required");
    return -1;
}

void AddHook(AppHook hook) { Hooks().push_back(std::move(hook)); }

// `options` is a reference, so the AppOptions passed in must outlive this context. The engine gets
// only a raw pointer to the physics world, which the context keeps owning.
AppContext::AppContext(const AppOptions& o) : options(o) {
    Engine::Options eo;
    eo.contentRoot = o.contentRoot;
    eo.seed = o.seed;
    eo.headless = true;
    eo.mobile = o.mobile;
    engine = std::make_unique<Engine>(eo);
    physics = CreatePhysicsWorld();
    engine->SetPhysics(physics.get());

    Application::SetMobilePlatform(o.mobile);
    // Network::Default matches neither line and leaves the reachability override untouched.
    if (o.network == Network::Offline) Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    if (o.network == Network::Online) Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);

    // The window keeps progress in the user's data folder; a headless run touches a real save
    // only when asked with --data-dir, so tests and scripted runs never change a player's progress.
    if (!o.dataDir.empty() || o.program == Program::Window) Prefs::OpenDatabase(Prefs::DefaultDatabasePath(o.dataDir));
    else Prefs::UseMemory();
}

// Members are destroyed in reverse order of declaration, which would free `physics` before
// `engine`; the explicit resets turn that round.
AppContext::~AppContext() {
    // The engine's last destroy calls still reach the physics world, so the world goes last.
    engine.reset();
    physics.reset();
}

// A string of up to nine digits is looked up as a build index; anything else goes to the scene
// manager as a name. On failure the scene name, timings and start counters stay as they were.
bool AppContext::LoadStartScene(std::string& error) {
    std::string name = options.scene;
    if (AllDigits(name)) {
        int index = std::atoi(name.c_str());
        name = SceneManager::SceneNameAt(index);
        if (name.empty()) {
            error = "build index " + options.scene + " is not in the build list (" +
                    std::to_string(SceneManager::sceneCountInBuildSettings()) + " scenes in " +
                    Resources::ContentRoot() + "/build.json)";
            return false;
        }
    }
    // Timing starts after the index lookup, so it covers only the load. The steady clock is not
    // moved by changes to the system time.
    const auto loadStart = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    if (!SceneManager::LoadSceneNow(name, &error)) return false;
    loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    loadCpuSeconds = ThreadCpuSeconds() - cpuStart;
    sceneName = name;
    // These baselines are taken after the load, so the summary counts only what follows. With
    // startFrame at 1 and a final frame count of 601, it reports 600 frames.
    startFrame = Time::frameCount();
    startFixedSteps = engine->fixedStepCount();
    startTime = Time::Internal_TimeD();
    return true;
}

// Stops at the first hook that fails, so later ones are not started, and the earlier ones are not
// ended here. A hook without a start function is skipped; one that fails without a message is
// reported by name, as in "adverts could not start".
bool AppContext::RunStartHooks(std::string& error) {
    for (auto& h : Hooks())
        if (h.start && !h.start(*this, error)) {
            if (error.empty()) error = h.name + " could not start";
            return false;
        }
    return true;
}

// Calls every end function present without checking that its start ran. There is no return value;
// a hook reports trouble by adding to endErrors.
void AppContext::RunEndHooks() {
    for (auto& h : Hooks())
        if (h.end) h.end(*this);
}

// The subtraction is done in double because a float near 86400 s, the longest run, moves in steps
// of about 0.008 s, roughly half a frame at 60 per second.
double AppContext::simSeconds() const { return Time::Internal_TimeD() - startTime; }

// Field values are ready-made JSON text: numbers go in bare and strings must already be quoted, as
// the scene name is. Callers must prepare the values in `extra` the same way.
std::string AppContext::SummaryLine(double wallSeconds, const std::vector<std::pair<std::string, std::string>>& extra) const {
    auto num = [](double v) {
        std::ostringstream s;
        s.precision(6);
        // Fixed notation with six decimals avoids exponents, so 0.00001 is written as 0.000010 and
        // not 1e-05.
        s << std::fixed << v;
        return s.str();
    };
    std::vector<std::pair<std::string, std::string>> fields{{"scene", JsonQuote(sceneName)},
                                                            {"frames", std::to_string(Time::frameCount() - startFrame)},
                                                            {"fixed_steps", std::to_string(engine->fixedStepCount() - startFixedSteps)},
                                                            {"sim_seconds", num(simSeconds())},
                                                            {"wall_seconds", num(wallSeconds)},
                                                            {"load_ms", num(loadSeconds * 1000.0)},
                                                            {"load_cpu_ms", num(loadCpuSeconds * 1000.0)}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return RunReport::BuildLine(fields);
}

} // namespace tg::app
