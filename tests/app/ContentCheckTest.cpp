// tengates-check on a small content folder of its own: clean, then one kind of broken file per
// case, each reported with its file, JSON path and what was expected; several problems of one
// file all reported; bad arguments refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

using CheckResult = tg::testing::SimResult;

// The arguments travel as one string, so a caller has to quote a path itself.
CheckResult RunCheck(const std::string& args) { return tg::testing::RunProgram("tengates-check", args); }

// Parent folders are created first because ofstream does not create them. An existing file is
// replaced whole, which is how a broken case overwrites a valid one. The temporary stream closes
// at the end of its statement, so the text is on disk before the checker starts.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Eleven empty scenes in the build list, the real layer table, one valid template and asset.
class ContentCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running in parallel out of each other's
        // folders. A parameterized test's name contains a slash, so its root is one folder deeper.
        root = fs::path(::testing::TempDir()) / ("tg_check_" + std::to_string(getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        std::string list;
        // Zero to ten inclusive makes eleven scenes: s0 in the menu's slot and s1 to s10 in the
        // level slots. With fewer, every case would also report a short build list.
        for (int i = 0; i <= 10; ++i) {
            Write(root / "scenes" / ("s" + std::to_string(i) + ".json"), R"({"objects": [{"name": "Ground"}]})");
            // The separator goes before each entry except the first, so the list has no trailing
            // comma, which JSON forbids.
            list += std::string(i ? ", " : "") + "\"s" + std::to_string(i) + "\"";
        }
        Write(root / "build.json", "{\"scenes\": [" + list + "]}");
        fs::copy_file(TG_SOURCE_DIR "/content/physics_layers.json", root / "physics_layers.json");
        // No scene places this crate. The unnamed_layer case overwrites it and still expects a
        // report, so templates have to be checked even when nothing uses them.
        Write(root / "templates" / "props" / "crate.json",
              R"({"objects": [{"name": "Crate", "components": [{"type": "BoxCollider"}]}]})");
    }
    void TearDown() override { fs::remove_all(root); }

    CheckResult Check() { return RunCheck("'" + root.string() + "'"); }

    fs::path root;
};

// This is the baseline for the broken cases: their exit code of 1 can be put down to the one
// changed file only if the untouched folder gives 0.
TEST_F(ContentCheck, CleanFolderPasses) {
    CheckResult r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// The text is the complete new file, not a patch. The file may replace one that SetUp wrote, such
// as scenes/s3.json, or add one, such as ads.json or resources/Tuning.json.
struct BrokenCase {
    const char* name;
    const char* file;     // below the content folder
    const char* text;     // its new content
    std::vector<const char*> expected;  // texts the report must hold
};

// The fixture base gives each case a fresh valid folder, and the parameter interface supplies the
// one file that breaks it.
class ContentCheckBroken : public ContentCheck, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ContentCheckBroken, ReportsTheFileThePathAndWhatWasExpected) {
    const BrokenCase& c = GetParam();
    Write(root / c.file, c.text);
    CheckResult r = Check();
    // Exit code 1 means that the content has problems; bad arguments give 2 instead. The problems
    // are read from standard output, the complaints about arguments from standard error.
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // Each text is searched for on its own, so neither the order of the problems nor the wording
    // between two fragments is fixed.
    for (const char* text : c.expected) EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out;
}

// Paths count from zero: /objects/0/components/1/connectedBody is the second component of the
// first object. A case should break only what it names, or its expected texts could come from
// another problem.
const BrokenCase kBroken[] = {
    {"malformed_json", "scenes/s3.json", R"({"objects": [)", {"s3.json: malformed JSON"}},
    {"wrong_type", "scenes/s1.json", R"({"objects": [{"name": "Box", "components": [{"type": "Rigidbody", "mass": "heavy"}]}]})",
     {"s1.json: at /objects/0/components/0/mass", "expected a number, got the text \"heavy\""}},
    {"unknown_field", "scenes/s1.json", R"({"objects": [{"name": "Box", "components": [{"type": "Rigidbody", "Mas": 3}]}]})",
     {"at /objects/0/components/0/Mas", "unknown field \"Mas\""}},
    {"unknown_component", "scenes/s2.json", R"({"objects": [{"name": "Box", "components": [{"type": "Teleporter"}]}]})",
     {"unknown component type \"Teleporter\""}},
    {"missing_template", "scenes/s2.json", R"({"objects": [{"template": "props/barrel"}]})",
     {"s2.json: at /objects/0/template", "props/barrel.json: file not found"}},
    {"missing_object", "scenes/s4.json",
     R"({"objects": [{"name": "J", "components": [{"type": "Rigidbody"}, {"type": "HingeJoint", "connectedBody": "Nowhere"}]}]})",
     {"s4.json: at /objects/0/components/1/connectedBody", "reference \"Nowhere\": no object at that path"}},
    {"missing_asset", "resources/Tuning.json", R"({"type": "Settings", "fields": {"GameSettings": "asset:NoSuchAsset"}})",
     {"Tuning.json: at /fields/GameSettings", "NoSuchAsset.json: file not found"}},
    {"unnamed_layer", "templates/props/crate.json", R"({"objects": [{"name": "Crate", "layer": 27}]})",
     {"crate.json: object \"Crate\" is on layer 27", "does not name"}},
    {"short_build_list", "build.json", R"({"scenes": ["s0", "s1", "s2"]})",
     {"build.json: at /scenes: expected the menu at index 0 and levels 1 to 10 (11 scenes), got 3"}},
    {"build_list_scene_missing", "build.json",
     R"({"scenes": ["s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "levels/gone"]})",
     {"build.json: at /scenes/10: scene \"levels/gone\" has no file"}},
    {"input_map", "input.json", R"({"axes": 3})", {"input.json: "}},
    {"house_adverts", "ads.json", R"({"rewarded": {"fill_rate": 2}, "app_open": {"wait": 1}})",
     {"ads.json: /rewarded/fill_rate: expected a number from 0 to 1", "ads.json: /app_open/wait: unknown key"}},
    {"layer_table", "physics_layers.json", R"({"layers": [{"index": 40, "name": "Far"}]})",
     {"physics_layers.json: layer index 40 is outside 0"}},
    // Every problem of one file, not only the first.
    {"several_in_one_file", "scenes/s5.json",
     R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody", "mass": "x"}]},
                      {"name": "B", "layer": 99},
                      {"name": "C", "components": [{"type": "Nope"}, {"type": "Rigidbody", "drag": [1]}]}]})",
     {"/objects/0/components/0/mass", "/objects/1/layer", "unknown component type \"Nope\"",
      "/objects/2/components/1/drag"}},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ContentCheckBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// In order: an unknown option, a folder that does not exist, and two folders where one is
// accepted.
TEST(ContentCheckArguments, BadArgumentsExitWithTwo) {
    for (const char* args : {"--frobnicate", "/no/such/folder", "content content"}) {
        CheckResult r = RunCheck(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("tengates-check:"), std::string::npos) << args;
    }
}

} // namespace

namespace {

// One index space: a level whose cars are not in the roster's order is reported car by car.
TEST_F(ContentCheck, LevelCarsOutOfTheRostersOrder) {
    // VehicleName is what ties a car placed in a scene to its roster entry: this template is the
    // First, the next one the Second.
    Write(root / "templates" / "v" / "first.json",
          R"({"objects": [{"name": "First", "components": [{"type": "CarController", "VehicleName": "First"}]}]})");
    Write(root / "templates" / "v" / "second.json",
          R"({"objects": [{"name": "Second", "components": [{"type": "CarController", "VehicleName": "Second"}]}]})");
    Write(root / "resources" / "Roster.json", R"({"type": "VehicleRoster", "fields": {"Vehicles": [
        {"Name": "First", "Template": "template:v/first"}, {"Name": "Second", "Template": "template:v/second", "Price": 100}]}})");
    // The scene s1 sits at build index 1, a level slot. Its two cars are swapped against the
    // roster, so both positions mismatch and both must be reported.
    Write(root / "scenes" / "s1.json", R"({"objects": [{"name": "Game", "components": [{"type": "GameController"}]},
        {"template": "v/second", "name": "Car_0"}, {"template": "v/first", "name": "Car_1"}]})");
    CheckResult r = Check();
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("s1.json: car 0 (object \"Car_0\") is the Second, but vehicle 0 of"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("s1.json: car 1 (object \"Car_1\") is the First, but vehicle 1 of"), std::string::npos) << r.out;

    // In the roster's order it is clean; a scene outside the level slots is not held to it.
    Write(root / "scenes" / "s1.json", R"({"objects": [{"name": "Game", "components": [{"type": "GameController"}]},
        {"template": "v/first", "name": "Car_0"}, {"template": "v/second", "name": "Car_1"}]})");
    // Here car 0 is the Second again, the mismatch reported above, but extra is not in the build
    // list.
    Write(root / "scenes" / "extra.json", R"({"objects": [{"name": "Game", "components": [{"type": "GameController"}]},
        {"template": "v/second", "name": "Car_0"}]})");
    // One exit code covers both files: 0 needs the reordered s1 to match and extra to be exempt.
    r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

} // namespace
