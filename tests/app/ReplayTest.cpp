// Replays: a recorded drive plays back with every state check equal; one changed bit in a car's
// file makes the replay stop at the first check after the change takes effect, naming the car;
// replays of other content are refused unless forced; damaged files are clear errors.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using tg::testing::Sim;
using tg::testing::SimResult;
using tg::testing::TempPath;

namespace {

// Reads in binary mode so the bytes come back unchanged, which matters when a test edits one
// character and writes the rest back. A file that cannot be opened gives an empty string, not an
// error, so a caller notices only at its next check.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends, before a test starts the program that reads the file.
void Spill(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// Throttle, a steered handbrake turn and a brake, so every wheel and the body move.
std::string WriteDriveScript() {
    std::string path = TempPath("replay_drive.ctl");
    // Each line is a time in seconds followed by the inputs that change then; an input keeps its
    // value until a later line sets it, so the throttle of second 0 lasts until 4.5. The one-bit
    // test relies on the brake first going on at 4.5 s, between two checks.
    Spill(path, "0 Acceleration=1\n2 Horizontal=0.6\n3 HandBrake=1\n3.5 HandBrake=0 Horizontal=-0.2\n4.5 Acceleration=0 BrakeReverse=1\n");
    return path;
}

// Records `seconds` of the sandbox with the drive script; the replay file's path.
std::string Record(const std::string& name, int seconds) {
    std::string file = TempPath(name);
    SimResult r = Sim("--scene sandbox --seconds " + std::to_string(seconds) + " --control '" + WriteDriveScript() +
                      "' --record '" + file + "' --quiet");
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do not
    // compile in a function that returns a string. After a failed recording the path is still
    // returned.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return file;
}

TEST(Replay, RecordedDriveReplaysWithEveryCheckEqual) {
    std::string file = TempPath("replay_recorded_summary.json");
    // Runs the recording itself instead of through Record(), because the summary of the recording
    // run is needed below and Record() returns only the path.
    SimResult rec = Sim("--scene sandbox --seconds 6 --control '" + WriteDriveScript() + "' --record '" + file + "' --quiet");
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    SimResult play = Sim("--replay '" + file + "' --quiet");
    ASSERT_EQ(play.exitCode, 0) << play.err;
    ASSERT_TRUE(play.summary.is_object()) << play.out;
    // The checks come once per second of game time, so six seconds give six.
    EXPECT_EQ(play.summary["replay"]["checks"], 6);
    EXPECT_EQ(play.summary["replay"]["matched"], 6);
    EXPECT_EQ(play.summary["replay"]["ok"], true);
    // The drive itself comes out the same as recorded.
    EXPECT_EQ(play.summary["player"], rec.summary["player"]);
    EXPECT_EQ(play.summary["ai"], rec.summary["ai"]);
}

TEST(Replay, OneChangedBitInACarStopsTheReplayAtTheCheckAfterItActs) {
    std::string file = Record("replay_onebit.json", 6);
    // The same content with one bit flipped in the hatchback's front brake torque ("1050" becomes
    // "1051"): the brakes go on at 4.5 s, so the checks up to 4 s still match.
    fs::path content = TempPath("replay_content");
    // A copy left by a run that stopped early has to go first: fs::copy without an overwrite
    // option throws when a target file already exists.
    fs::remove_all(content);
    fs::copy(TG_SOURCE_DIR "/content", content, fs::copy_options::recursive);
    fs::path car = content / "templates/cars/hatchback.json";
    std::string text = Slurp(car);
    size_t at = text.find("\"MaxBrakeTorque\": 1050");
    ASSERT_NE(at, std::string::npos);
    // The prefix ends just before the last digit, so the index lands on the "0" of 1050. Flipping
    // the lowest bit turns the character 0x30 into 0x31, "1", which keeps the file's length and
    // leaves it valid JSON. The assertion above must come first, since npos plus the prefix length
    // would wrap to a wrong position.
    text[at + std::string("\"MaxBrakeTorque\": 105").size()] ^= 1;
    Spill(car, text);

    // Without the force option the difference in content is found by file name and the exit code
    // is 2, for a replay that was refused.
    SimResult refused = Sim("--replay '" + file + "' --content '" + content.string() + "' --quiet");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("recorded with other content (templates/cars/hatchback.json differs)"), std::string::npos)
        << refused.err;

    // With the force option the replay runs and then diverges, which is exit code 1. The checks at
    // 1, 2, 3 and 4 s come before the brake and match; the one at 5 s is the first after it, hence
    // 4 matched.
    SimResult forced = Sim("--replay '" + file + "' --replay-force --content '" + content.string() + "' --quiet");
    EXPECT_EQ(forced.exitCode, 1) << forced.err;
    EXPECT_NE(forced.err.find("the replay differs at 5.00 s of game time"), std::string::npos) << forced.err;
    EXPECT_NE(forced.err.find("first body that differs: \"Car_0\""), std::string::npos) << forced.err;
    ASSERT_TRUE(forced.summary.is_object()) << forced.out;
    EXPECT_EQ(forced.summary["replay"]["matched"], 4);
    fs::remove_all(content);
}

// One way to spoil a good replay: damage gets the text of a valid recording and returns what to
// write instead, and says is a part of the message expected on stderr. The plain function pointer
// accepts only lambdas without captures.
struct DamagedReplay {
    const char* name;
    std::string (*damage)(const std::string& text);
    const char* says;
};

// The rows go from text that cannot be parsed, through JSON that is no replay, to a real replay
// with one part made invalid. The garbage row passes its length, 17, because the bytes contain
// zeros that would end a C string, and it splits the literal after \x7f because the E that follows
// would be read as another hex digit.
const DamagedReplay kDamaged[] = {
    {"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }, "damaged replay: not JSON"},
    {"empty", [](const std::string&) { return std::string(); }, "damaged replay: the file is empty"},
    {"garbage", [](const std::string&) { return std::string("\x7f" "ELF\x02\x01\x01\0\0\0garbage", 17); }, "not JSON"},
    {"other_json", [](const std::string&) { return std::string(R"({"objects": []})"); }, "not a replay"},
    {"bad_frame_step",
     [](const std::string& t) {
         auto j = nlohmann::json::parse(t);
         j["frames"] = nlohmann::json::array({nlohmann::json::array({-1.0, 10})});
         return j.dump();
     },
     "time step outside"},
    {"event_out_of_range",
     [](const std::string& t) {
         auto j = nlohmann::json::parse(t);
         j["events"] = nlohmann::json::array({nlohmann::json::array({0, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
         return j.dump();
     },
     "not an input event"},
    {"tampered_check",
     [](const std::string& t) {
         auto j = nlohmann::json::parse(t);
         // Only the stored body value changes and the check's hash stays, so the two no longer
         // agree. This has to be reported as damage, with exit code 2, and not as a replay that
         // diverged.
         j["checks"][0]["bodies"][0][1] = "0000000000000001";
         return j.dump();
     },
     "do not give its hash"},
};

TEST(Replay, DamagedFilesAreClearErrors) {
    // One short recording serves all rows; each damages its own copy of the text and writes it to
    // its own file.
    std::string good = Slurp(Record("replay_good.json", 2));
    for (const DamagedReplay& c : kDamaged) {
        std::string file = TempPath(std::string("replay_damaged_") + c.name + ".json");
        Spill(file, c.damage(good));
        SimResult r = Sim("--replay '" + file + "' --quiet");
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
    SimResult missing = Sim("--replay '" + TempPath("no_such_replay.json") + "'");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no such replay file"), std::string::npos) << missing.err;
}

TEST(Replay, TheFileHoldsTheRunSoWhatWouldChangeItIsRefused) {
    for (const char* extra : {"--scene sandbox", "--seed 3", "--mobile", "--seconds 2", "--record x.json", "--end-at-finish"}) {
        // The test never creates any.json, so the conflict between the options has to be reported
        // whether or not the replay can be read.
        SimResult r = Sim(std::string("--replay any.json ") + extra);
        EXPECT_EQ(r.exitCode, 2) << extra;
        EXPECT_NE(r.err.find("cannot be given with --replay"), std::string::npos) << extra << ": " << r.err;
    }
    SimResult r = Sim("--scene sandbox --replay-force");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--replay-force goes with --replay"), std::string::npos) << r.err;
}

} // namespace
