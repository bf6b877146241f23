// tengates-sim as a script runs it: exit codes, messages for bad arguments and scenes, the
// summary line of the core sample, and identical runs for the same seed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"

namespace {

using tg::testing::Sim;
using tg::testing::SimResult;
using tg::testing::TempPath;

TEST(Runner, CoreSamplePlaysAndSummarises) {
    SimResult r = Sim("--scene samples/core --seconds 4 --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    const auto& s = r.summary;
    EXPECT_EQ(s["scene"], "samples/core");
    // Four seconds at the default 60 frames per second are 240 frames; the 200 fixed steps are 4 s
    // in steps of 0.02 s.
    EXPECT_EQ(s["frames"], 240);
    EXPECT_EQ(s["fixed_steps"], 200);
    EXPECT_NEAR(s["sim_seconds"].get<double>(), 4.0, 1e-4);
    // Times taken from the real clock differ from run to run, so only their presence as numbers is
    // checked.
    EXPECT_TRUE(s["wall_seconds"].is_number());
    EXPECT_TRUE(s["load_ms"].is_number());
    EXPECT_TRUE(s["load_cpu_ms"].is_number());
    ASSERT_TRUE(s["core_demo"].is_object()) << r.out;
    EXPECT_EQ(s["core_demo"]["delayed_call"], true);
    EXPECT_EQ(s["core_demo"]["destroyed"], true);
    EXPECT_EQ(s["core_demo"]["continuation_stages"], 4);
    EXPECT_EQ(s["core_demo"]["ticks"], 7);
    EXPECT_NEAR(s["core_demo"]["spinner_yaw"].get<double>(), 180.0, 0.01);
    // The first line break must also be the last character, so there is exactly one line. Empty
    // output would pass this comparison too, since both sides would be npos, but the summary check
    // above has already excluded it.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "--quiet leaves only the summary line";
}

// A telemetry file that cannot be written is an error: the summary still comes, the exit code
// says the run failed and stderr names the file.
TEST(Runner, TelemetryThatCannotBeWrittenFailsTheRun) {
    // On Linux this device can be opened but each write to it fails as if the disk were full, so
    // the failure appears while writing and not at opening. Other systems may not have it, hence
    // the skip.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    SimResult r = Sim("--scene sandbox --seconds 1 --quiet --telemetry /dev/full");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("/dev/full: the telemetry could not be written"), std::string::npos) << r.err;
    EXPECT_TRUE(r.summary.is_object()) << r.out;
}

// Ctrl-C ends the run between frames: the telemetry's last row is whole, the summary is printed
// and the exit code is 130.
TEST(Runner, InterruptFinishesTheRowPrintsTheSummaryAndExits130) {
    const std::string csv = TempPath("interrupted.csv"), out = TempPath("interrupted_out.txt");
    // A file left by an earlier run would satisfy the size test below at once, and the signal
    // would be sent before the new run had written anything.
    std::remove(csv.c_str());
    // The program is started by hand because the test needs its process id to signal it while it
    // runs; Sim only hands back a finished result.
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sends the child's standard output to the file, which is where the summary is read from
        // later.
        dup2(fd, 1);
        if (chdir(TG_SOURCE_DIR) != 0) _exit(127);
        // On success this call does not return. The game time of an hour keeps the run from ending
        // by itself before the signal, and the argument list must end in a null of pointer type
        // because the function is variadic.
        execl(TG_BINARY_DIR "/tengates-sim", "tengates-sim", "--scene", "sandbox", "--seconds", "3600", "--quiet", "--telemetry", csv.c_str(),
              static_cast<char*>(nullptr));
        // Reached only if the program could not be started. _exit leaves at once, without running
        // the exit handlers or flushing the buffers copied from the test process.
        _exit(127);
    }
    // Wait until rows are being written, then interrupt.
    for (int i = 0; i < 400 && (!std::filesystem::exists(csv) || std::filesystem::file_size(csv) < 20000); ++i) usleep(10000);
    // The wait is limited to 400 sleeps of 10 ms, about 4 s, and the signal is sent even if the
    // file never reached 20000 bytes, so the test cannot hang in that loop.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // A process killed by the signal's default action would not count as exited, so this shows
    // that the program handled the interrupt and ended by itself. The code 130 is the shell
    // convention of 128 plus the signal number, 2 for SIGINT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::ifstream o(out);
    std::string line, last;
    while (std::getline(o, line)) last = line;
    // The third argument turns exceptions off: text that is not JSON gives a discarded value,
    // which the next line reports together with the text.
    nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << last;
    EXPECT_GT(summary["sim_seconds"].get<double>(), 0.0);
    std::ifstream t(csv);
    std::string header, row, lastRow;
    ASSERT_TRUE(std::getline(t, header));
    int rows = 0;
    while (std::getline(t, row)) {
        lastRow = row;
        ++rows;
    }
    EXPECT_GT(rows, 0);
    // A row has one comma between neighbouring fields, so a last row cut off before its final
    // field would have fewer commas than the header.
    EXPECT_EQ(std::count(lastRow.begin(), lastRow.end(), ','), std::count(header.begin(), header.end(), ',')) << lastRow;
}

// Content that loads with errors (here a wheel with no car above it) plays on with its
// fallbacks, but the run ends with exit code 2 and stderr says so.
TEST(Runner, ContentThatLoadedWithErrorsEndsWithExitCode2) {
    // Builds the smallest content folder this run needs: the scene, a build list naming it and the
    // real physics layers.
    std::string root = TempPath("content_with_errors");
    std::filesystem::create_directories(root + "/scenes");
    std::ofstream(root + "/scenes/loose_wheel.json") << R"({"objects": [{"name": "Loose", "components": [{"type": "Wheel"}]}]})";
    std::ofstream(root + "/build.json") << R"({"scenes": ["loose_wheel"]})";
    // The folder may remain from an earlier run, and without the overwrite option the copy would
    // throw on the existing file.
    std::filesystem::copy_file(TG_SOURCE_DIR "/content/physics_layers.json", root + "/physics_layers.json",
                               std::filesystem::copy_options::overwrite_existing);
    SimResult r = Sim("--content '" + root + "' --scene loose_wheel --seconds 0.5 --quiet");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("the content loaded with"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[Wheel] Parents without CarController"), std::string::npos) << r.err;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    // Half a second at 60 frames per second is 30 frames, so the load errors did not cut the run
    // short.
    EXPECT_EQ(r.summary["frames"], 30);
}

TEST(Runner, SameSeedSameOutput) {
    SimResult a = Sim("--scene 0 --seconds 3 --seed 7");
    // Names the same scene by name instead of by index and spells out the default frame time of
    // 1/60 s, so the test also shows that both ways of asking give the same run.
    SimResult b = Sim("--scene menu --seconds 3 --seed 7 --frame-dt 0.0166666667");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // These three measure the real clock and the processor and differ between identical runs, so
    // they are removed before the comparison.
    for (const char* wallClock : {"wall_seconds", "load_ms", "load_cpu_ms"}) {
        a.summary.erase(wallClock);
        b.summary.erase(wallClock);
    }
    EXPECT_EQ(a.summary, b.summary);
    // Cuts off the last line, the summary, which holds those clock values. The search starts one
    // character before the final line break and so finds the break that ends the line before: for
    // "a\nb\n" it starts at 2, finds 1 and keeps "a\n". With a single line nothing is found, and
    // npos + 1 is 0, which leaves an empty log.
    auto logOf = [](const std::string& out) { return out.substr(0, out.rfind('\n', out.size() - 2) + 1); };
    EXPECT_EQ(logOf(a.out), logOf(b.out)) << "the log lines match too";
}

TEST(Runner, SummaryStaysLastWhenTheSceneUnloadsWithLogLines) {
    // The sample's timed destruction is still pending after 2 s: its destroy call logs while
    // the scene unloads, which must come before the summary line.
    SimResult r = Sim("--scene samples/core --seconds 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    EXPECT_NE(r.out.find("[Ephemeral] destroyed"), std::string::npos);
    // Stays false although the destroy line was logged: an object removed by the unload does not
    // count as the timed destruction having happened. The four-second run above reports true.
    EXPECT_EQ(r.summary["core_demo"]["destroyed"], false);
}

// One command line the runner must turn down. The name becomes part of the test's name, so it has
// to be unique and may hold only letters, digits and underscores.
struct BadRun {
    const char* name;
    std::string args;
    std::string mentions;  // in stderr
};

class RunnerRefuses : public ::testing::TestWithParam<BadRun> {};

TEST_P(RunnerRefuses, WithExitCodeTwoAndAMessage) {
    const BadRun& c = GetParam();
    SimResult r = Sim(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
}

// Called while gtest collects the parameters, before the tests run. Repeated calls must give the
// same path, because one case passes the file both as the control script and as the telemetry
// output to provoke the clash.
std::string ControlScriptFile() {
    std::string path = TempPath("script.txt");
    std::ofstream(path) << "0 Acceleration=1\n";
    return path;
}

std::string BadContent() {
    std::string root = TempPath("content");
    std::filesystem::create_directories(root + "/scenes");
    // The position has two numbers where three are needed, in the first object, which is why the
    // expected message points to /objects/0/position.
    std::ofstream(root + "/scenes/broken.json") << R"({"objects": [{"name": "A", "position": [1, 2]}]})";
    std::ofstream(root + "/build.json") << R"({"scenes": ["broken"]})";
    return root;
}

// The limit of 86400 seconds is one day. 3e38 still fits a float, so it has to be caught by that
// limit and not as an unreadable number. /dev/zero never ends, so the kind of file must be checked
// before its content is read; otherwise the run would not finish.
INSTANTIATE_TEST_SUITE_P(Runner, RunnerRefuses, ::testing::Values(
    BadRun{"no_scene", "--seconds 1", "--scene is required"},
    BadRun{"unknown_option", "--scene samples/core --fast", "unknown option \"--fast\""},
    BadRun{"negative_seconds", "--scene samples/core --seconds -1", "--seconds expects a positive number"},
    BadRun{"text_seconds", "--scene samples/core --seconds ten", "--seconds expects"},
    BadRun{"nan_seconds", "--scene samples/core --seconds nan", "--seconds expects"},
    BadRun{"zero_frame_dt", "--scene samples/core --frame-dt 0", "--frame-dt expects"},
    BadRun{"frame_dt_over_the_frame_limit", "--scene samples/core --frame-dt 1 --seconds 5", "--frame-dt expects seconds per frame from 0.0001 to the frame time limit 0.333"},
    BadRun{"vanishing_frame_dt", "--scene samples/core --frame-dt 1e-30", "--frame-dt expects"},
    BadRun{"seconds_overflowing_a_count", "--scene samples/core --seconds 3e38", "--seconds expects a positive number of seconds, at most 86400"},
    BadRun{"seconds_for_years", "--scene samples/core --seconds 1e12", "at most 86400"},
    BadRun{"bad_seed", "--scene samples/core --seed -3", "--seed expects"},
    BadRun{"missing_value", "--scene", "--scene expects"},
    BadRun{"both_networks", "--scene samples/core --offline --online", "exclude each other"},
    BadRun{"missing_control", "--scene samples/core --control /nonexistent/script.txt", "cannot be read"},
    BadRun{"endless_control", "--scene samples/core --control /dev/zero", "--control file \"/dev/zero\" is not a regular file"},
    BadRun{"telemetry_over_the_control_script",
           "--scene samples/core --control '" + ControlScriptFile() + "' --telemetry '" + ControlScriptFile() + "'", "is the --control script"},
    BadRun{"autopilot_beside_a_script", "--scene samples/core --autopilot --control '" + ControlScriptFile() + "'",
           "--autopilot and --control exclude each other"},
    BadRun{"folder_as_control", "--scene samples/core --control content", "--control file \"content\" is not a regular file"},
    BadRun{"window_option", "--scene samples/core --fullscreen", "unknown option"},
    BadRun{"index_out_of_range", "--scene 99", "build index 99 is not in the build list"},
    BadRun{"missing_scene", "--scene samples/nowhere", "scenes/samples/nowhere.json: file not found"},
    BadRun{"malformed_scene", "--content '" + BadContent() + "' --scene 0", "broken.json: at /objects/0/position"}),
    [](const auto& info) { return std::string(info.param.name); });

// The player's progress to a file and back through the runner, in a data folder of its own.
TEST(Runner, ExportsAndImportsSavedProgress) {
    const std::string dir = TempPath("progress");
    // Progress left by an earlier run would mix with the import and could make the default values
    // checked at the end wrong.
    std::filesystem::remove_all(dir);
    const std::string file = TempPath("progress.json"), bad = TempPath("bad.json");
    std::ofstream(file) << R"({"Total_Coin": 700, "PrchasedVehicle2": 1, "Current_Car": 2})";
    SimResult in = Sim("--import-progress '" + file + "' --data-dir '" + dir + "'");
    ASSERT_EQ(in.exitCode, 0) << in.err;
    // The key differs from the real one only in its small c. The valid Total_Coin comes first, so
    // an import that applied entries until it met the bad one would leave 5 coins instead of 700.
    std::ofstream(bad) << R"({"Total_Coin": 5, "Current_car": 1})";
    SimResult refused = Sim("--import-progress '" + bad + "' --data-dir '" + dir + "'");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("\"Current_car\""), std::string::npos) << refused.err;
    // Writes over the file that was imported at the start, so the values below could be leftovers
    // if the export wrote nothing. The last two checks exclude that: PrchasedVehicle0 and
    // GamePadP2 were not in the original text.
    SimResult out = Sim("--export-progress '" + file + "' --data-dir '" + dir + "'");
    ASSERT_EQ(out.exitCode, 0) << out.err;
    std::ifstream f(file);
    const auto saved = nlohmann::json::parse(f, nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["Total_Coin"], 700) << "the refused import changed nothing";
    EXPECT_EQ(saved["Current_Car"], 2);
    EXPECT_EQ(saved["PrchasedVehicle2"], 1);
    // A value that was never imported is still exported, here as 0.
    EXPECT_EQ(saved["PrchasedVehicle0"], 0);
    EXPECT_TRUE(saved.contains("GamePadP2"));
    std::filesystem::remove_all(dir);
}

} // namespace
