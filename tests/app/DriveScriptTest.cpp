// The headless runner driving the player's car from a script, with telemetry and the summary's
// "player" section. Runs the built tengates-sim as a player would run it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

using SimRun = tg::testing::SimResult;
using tg::testing::Sim;

// Per process: ctest runs the tests of this file in parallel processes.
std::string Temp(const std::string& name) {
    // A name used twice in one process gives the same path, so the later file replaces the earlier
    // one.
    return ::testing::TempDir() + "/tg_drive_" + std::to_string(getpid()) + "_" + name;
}

// The stream is closed before the path is returned, so the runner started next reads the complete
// script.
std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = Temp(name);
    std::ofstream(path) << text;
    return path;
}

// Splits at every comma, with no support for quoted cells. Row 0 is the header, so data starts at
// row 1. A file that cannot be opened gives no rows, which is why the tests assert the row count
// before indexing.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        // getline yields nothing after a final comma: "a,b," gives only a and b. Adding the empty
        // third cell keeps the row as wide as its header.
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

class DriveScript : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so without the runner these tests
    // count as skipped, not failed.
    void SetUp() override {
        if (!std::filesystem::exists(TG_BINARY_DIR "/tengates-sim")) GTEST_SKIP() << "tengates-sim is not built";
    }
};

TEST_F(DriveScript, ThrottleThenBrakeOnTheFlatPad) {
    // Each line is a time in seconds followed by the values set from then on; they hold until a
    // later line changes them. The line at 5 therefore has to release the throttle as well as
    // press the brake.
    std::string script = WriteScript("launch.txt",
                                     "# launch, then stop\n"
                                     "0 Acceleration=1\n"
                                     "5 Acceleration=0 BrakeReverse=1\n");
    std::string csv = Temp("launch.csv");
    SimRun r = Sim("--scene samples/flat_pad --seconds 8 --quiet --control '" + script + "' --telemetry '" + csv + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    const auto& player = r.summary["player"];
    ASSERT_TRUE(player.is_object()) << r.summary.dump();
    EXPECT_TRUE(player["vehicle"].is_string());
    // How fast the car gets is the car's business; here it only has to move under throttle.
    EXPECT_GT(player["top_speed_kmh"].get<double>(), 5) << "five seconds of full throttle";

    auto rows = ReadCsv(csv);
    ASSERT_GT(rows.size(), 2u);
    // The order matters as much as the names, because the tests here read cells by position: 2 is
    // y, 4 the speed, 7 the gear, 11 the steering angle, 12 and 13 the pedals.
    const std::vector<std::string> base = {"t", "x", "y", "z", "CurrentSpeed", "VelocityAngle", "EngineRPM",
                                           "CurrentGear", "EngineLoad", "CurrentTurbo", "BoostAmount",
                                           "CurrentSteerAngle", "Acceleration", "BrakeReverse"};
    const auto& header = rows[0];
    ASSERT_GE(header.size(), base.size());
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + long(base.size())), base);
    // Then seven columns per wheel, and last the car's Euler angles.
    const std::vector<std::string> angles = {"roll_deg", "pitch_deg", "yaw_deg"};
    // The sizes are unsigned, so a header shorter than the fixed columns would wrap to a huge
    // wheel count in the subtraction below.
    ASSERT_GE(header.size(), base.size() + angles.size());
    EXPECT_EQ(std::vector<std::string>(header.end() - long(angles.size()), header.end()), angles);
    // With 45 columns, 45 - 14 - 3 = 28, and 28 / 7 = 4 wheels. The division drops a remainder, so
    // the total is multiplied out again below to catch an incomplete wheel group.
    size_t wheels = (header.size() - base.size() - angles.size()) / 7;
    EXPECT_EQ(wheels, 4u);
    EXPECT_EQ(header.size(), base.size() + 7 * wheels + angles.size());
    if (wheels > 0) {
        EXPECT_EQ(header[base.size()], "w0_rpm");
        EXPECT_EQ(header[base.size() + 7 * wheels - 1], "w" + std::to_string(wheels - 1) + "_grounded");
    }
    // One row per physics step of 0.02 s.
    EXPECT_NEAR(double(rows.size() - 1), 8.0 / 0.02, 2);
    // lastT starts below zero so that a first row at time 0 passes the strictly increasing check.
    double lastT = -1, peak = 0, endSpeed = 0, distance = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), header.size()) << "row " << i;
        double t = std::stod(rows[i][0]);
        EXPECT_GT(t, lastT);
        lastT = t;
        double speed = std::stod(rows[i][4]);
        peak = std::max(peak, speed);
        endSpeed = speed;
        // Speed times step length, summed over the rows: 10 m/s adds 0.2 m per row.
        distance += speed * 0.02;
        // The pedals of the row are the script's values of that moment.
        double acc = std::stod(rows[i][12]), brake = std::stod(rows[i][13]);
        // Each angle in [0, 360); driving straight north on the flat, all three stay near 0 (a
        // small turn the other way reads just under 360).
        for (size_t a = 0; a < angles.size(); ++a) {
            const double deg = std::stod(rows[i][header.size() - angles.size() + a]);
            EXPECT_GE(deg, 0) << angles[a] << " t=" << t;
            EXPECT_LT(deg, 360) << angles[a] << " t=" << t;
            // Measures the distance to 0 in either direction: 358 counts as 2 and passes, 10
            // fails.
            EXPECT_LT(std::min(deg, 360 - deg), 3) << angles[a] << " t=" << t;
        }
        // The pedals swap at 5 s. Leaving 0.1 s unchecked on both sides avoids depending on which
        // row shows the change first.
        if (t < 4.9) {
            EXPECT_EQ(acc, 1) << "t=" << t;
        }
        if (t > 5.1) {
            EXPECT_EQ(brake, 1) << "t=" << t;
        }
    }
    // The summary and the file tell the same drive.
    EXPECT_NEAR(peak * 3.6, player["top_speed_kmh"].get<double>(), 0.05);
    // The allowance grows with the distance, to 0.15 m at 100 m, because this sum is rebuilt from
    // the speeds written in the file.
    EXPECT_NEAR(distance, player["distance_m"].get<double>(), 0.05 + 0.001 * distance);
    EXPECT_LT(endSpeed, peak) << "three seconds of braking";
}

TEST_F(DriveScript, TheAnglesColumnsShowABikeLeaningIntoARightTurn) {
    std::string script = WriteScript("lean.txt", "0 Acceleration=0.5\n3 Acceleration=0.3 Horizontal=0.3\n");
    std::string csv = Temp("lean.csv");
    SimRun r = Sim("--scene samples/bike_pad --seconds 6 --quiet --control '" + script + "' --telemetry '" + csv + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = ReadCsv(csv);
    // Six seconds at 0.02 s a step is about 300 rows, so more than 250 shows that the last row
    // comes from well into the turn.
    ASSERT_GT(rows.size(), 250u);
    const auto& header = rows[0];
    ASSERT_EQ(header.back(), "yaw_deg");
    const auto& last = rows.back();
    // The angles are the last three columns, so they are counted from the end, whatever the number
    // of wheels.
    const double roll = std::stod(last[header.size() - 3]), yaw = std::stod(last[header.size() - 1]);
    // Leaning right, the right side goes down: a negative turn about the nose, read back below 360.
    EXPECT_GT(roll, 300) << "roll " << roll;
    // Together the two limits accept a lean of 5 to 60 degrees to the right. A lean to the left
    // would read as a small positive angle and fail.
    EXPECT_LT(roll, 355) << "roll " << roll;
    // Turning right from north: the heading has swung a little clockwise.
    EXPECT_GT(yaw, 5) << "yaw " << yaw;
    // A turn to the left would read just under 360, so the upper limit is what rejects the wrong
    // direction.
    EXPECT_LT(yaw, 180) << "yaw " << yaw;
}

TEST_F(DriveScript, WithoutAScriptThePedalsStayAtZero) {
    std::string csv = Temp("idle.csv");
    SimRun r = Sim("--scene samples/flat_pad --seconds 2 --quiet --telemetry '" + csv + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    EXPECT_EQ(r.summary["player"]["gear"].get<int>(), 0) << "no throttle, no shift out of neutral";
    auto rows = ReadCsv(csv);
    ASSERT_GT(rows.size(), 50u);
    for (size_t i = 1; i < rows.size(); ++i) {
        // Cell 13 is the highest one read below, so a row needs at least 14 cells.
        ASSERT_GE(rows[i].size(), 14u);
        // Compared as text, so the cell must be exactly 0, not merely a number close to it.
        EXPECT_EQ(rows[i][12], "0") << "row " << i;
        EXPECT_EQ(rows[i][13], "0") << "row " << i;
        EXPECT_EQ(rows[i][11], "0") << "no steering either, row " << i;
    }
}

TEST_F(DriveScript, CommandsReachThePlayersCar) {
    // A name without a value is a command, carried out once at its time. The run goes on for 0.2 s
    // after ResetCar, enough rows to see the car lifted.
    std::string script = WriteScript("commands.txt", "0 Acceleration=0\n0.5 NextGear\n3 ResetCar\n");
    std::string csv = Temp("commands.csv");
    SimRun r = Sim("--scene samples/flat_pad --seconds 3.2 --quiet --control '" + script + "' --telemetry '" + csv + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = ReadCsv(csv);
    ASSERT_GT(rows.size(), 100u);
    double before = 0, after = 0;
    // -2 stands for "no row seen yet"; the gears expected here are 0 and 1, so it cannot be
    // mistaken for either.
    int gearBefore = -2, gearAfter = -2;
    for (size_t i = 1; i < rows.size(); ++i) {
        double t = std::stod(rows[i][0]), y = std::stod(rows[i][2]);
        int gear = std::stoi(rows[i][7]);
        // The limit lies half a step before the command's 0.5 s, so rounding in the time column
        // cannot move a row across it. The row at 0.48 is the last to set gearBefore, and the one
        // at 0.50 sets gearAfter, once.
        if (t < 0.49) gearBefore = gear;
        else if (gearAfter == -2) gearAfter = gear;
        // The same split around 3 s, with 0 as the mark for a height not yet taken. Only the first
        // row after the reset counts, before the car has time to fall back.
        if (t < 2.99) before = y;
        else if (after == 0) after = y;
    }
    EXPECT_EQ(gearBefore, 0) << "parked in neutral";
    EXPECT_EQ(gearAfter, 1) << "NextGear shifts in the step it is due";
    EXPECT_NEAR(after - before, 2.0, 0.3) << "ResetCar puts the car 2 m up";
}

// The trailer yard: the Trailer command hitches the flatbed standing at the pickup's hitch and
// unhitches it again; the summary names the trailer hitched at the end, or null.
TEST_F(DriveScript, TrailerCommandHitchesAndTheSummaryNamesTheTrailer) {
    struct Case { const char* name; const char* script; bool hitched; };
    const Case cases[] = {
        {"hitched and towed", "0.5 Trailer\n1 Acceleration=0.5\n", true},
        {"hitched, then unhitched", "0.5 Trailer\n2 Trailer\n", false},
    };
    // Both cases write to the same script path, which works because each run has ended before the
    // next script is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun r = Sim("--scene samples/trailer_yard --seconds 3 --quiet --control '" + WriteScript("yard.txt", c.script) + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto& player = r.summary["player"];
        // The key must be present even with nothing hitched, where its value is null. Reading a
        // missing key through a const json reference is not allowed, so this has to stop the test
        // first.
        ASSERT_TRUE(player.contains("trailer")) << r.summary.dump();
        if (c.hitched) {
            EXPECT_EQ(player["trailer"], "Flatbed");
            // A hitched trailer must not hold the pickup in place: half throttle from 1 s to 3 s
            // has to move it more than a metre.
            EXPECT_GT(player["distance_m"].get<double>(), 1) << "towed away";
        } else {
            EXPECT_TRUE(player["trailer"].is_null());
        }
    }
}

// extraArgs goes on the command line unchanged, so a case without a script can still pass its own
// --control path.
struct BadRun {
    const char* name;
    const char* script;     // null: no script written, the path below is used as it is
    const char* extraArgs;
    const char* expectedInError;
};

class DriveScriptRejects : public DriveScript, public ::testing::WithParamInterface<BadRun> {};

TEST_P(DriveScriptRejects, ExitsWithCode2AndSaysWhy) {
    const BadRun& b = GetParam();
    std::string args = "--scene samples/flat_pad --seconds 1 --quiet";
    // The case name also names the script file, so cases do not overwrite each other's scripts.
    if (b.script) args += " --control '" + WriteScript(std::string(b.name) + ".txt", b.script) + "'";
    args += std::string(" ") + b.extraArgs;
    SimRun r = Sim(args);
    // Bad input ends the run with 2, and the reason must be on standard error.
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(b.expectedInError), std::string::npos) << r.err;
}

// The number between colons is the script line, counted from 1: Steer stands on the second line,
// hence :2:. The file cases rely on /nonexistent being absent and on /tmp being a folder.
INSTANTIATE_TEST_SUITE_P(
    BadInput, DriveScriptRejects,
    ::testing::Values(
        BadRun{"unknown_name", "0 Acceleration=1\n1 Steer=0.5\n", "", ":2: unknown name 'Steer'"},
        BadRun{"out_of_range", "0 Acceleration=2\n", "", ":1: Acceleration=2 is out of range"},
        BadRun{"backwards", "3 Boost=1\n1 Boost=0\n", "", ":2: time 1 goes back before 3"},
        BadRun{"missing_script", nullptr, "--control /nonexistent/drive.txt", "/nonexistent/drive.txt"},
        BadRun{"telemetry_folder_missing", nullptr, "--telemetry /nonexistent/dir/t.csv", "/nonexistent/dir"},
        BadRun{"telemetry_is_a_folder", nullptr, "--telemetry /tmp", "cannot write the telemetry file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
