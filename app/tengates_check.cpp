// tengates-check: reads every content file the game reads (scenes, templates, settings assets, the
// build list, the input map, the physics layer table, the house adverts) and reports every problem it finds, not
// only the first: file, JSON path, what was expected and what was there, references to
// templates, assets and objects that do not exist, objects on layers the layer table does not
// name, and a build list without the menu and the ten levels.
//
//   tengates-check [DIR] [--quiet]
//
// DIR is the content folder (default "content"). Exit 0 when clean, 1 with problems (one per
// line on stdout, then a count), 2 for bad arguments.

#include <algorithm>
#include <map>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ads/AdsController.h"
#include "ads/house/HouseAdService.h"
#include "engine/core/Asset.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputSettings.h"
#include "engine/physics/Physics.h"
#include "flow/VehicleRoster.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitClean = 0;
constexpr int kExitProblems = 1;
constexpr int kExitBadArguments = 2;
constexpr int kLevelCount = 10;  // build indices 1 … 10; index 0 is the menu
constexpr int kSelectableCars = 8;  // the saved car index picks among a level's first eight cars

struct Report {
    std::vector<std::string> problems;
    int files = 0;

    void Add(std::string text) {
        if (std::find(problems.begin(), problems.end(), text) == problems.end()) problems.push_back(std::move(text));
    }
    void AddAll(const std::vector<std::string>& more) {
        for (const std::string& p : more) Add(p);
    }
};

// Content names of the .json files below `dir` ("cars/hatchback" for dir/cars/hatchback.json),
// sorted so the report reads the same on every machine.
std::vector<std::string> JsonNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return names;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        fs::path rel = fs::relative(it->path(), dir, ec);
        if (ec) continue;
        names.push_back(rel.replace_extension().generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Errors the engine logs while a file is read (the layer table, a template or asset that fails
// inside a scene) count as problems of that file. A failed template or asset is already reported
// where it is named, with the same cause, so its log line would only say it twice.
class LoggedErrors {
public:
    explicit LoggedErrors(Report& report) : m_Report(report) {}
    ~LoggedErrors() {
        for (auto& [level, text] : m_Recorder.lines)
            if (level == tg::LogLevel::Error && !ReportedWhereNamed(text)) m_Report.Add(text);
    }
    bool ReportedWhereNamed(const std::string& text) const {
        static const std::string kFailedLoad = " could not be loaded: ";
        size_t at = text.find(kFailedLoad);
        if (at == std::string::npos) return false;
        std::string cause = text.substr(at + kFailedLoad.size());
        for (const std::string& p : m_Report.problems)
            if (p.find(cause) != std::string::npos) return true;
        return false;
    }
private:
    Report& m_Report;
    tg::LogRecorder m_Recorder;
};

// Every object of a built scene or template on a layer that the layer table leaves unnamed.
void CheckLayers(const std::string& file, tg::Scene& scene, Report& report) {
    for (auto& owned : scene.Internal_Objects()) {
        const tg::GameObject& go = *owned;
        int layer = go.layer();
        if (!tg::Physics::LayerToName(layer).empty()) continue;
        report.Add(file + ": object \"" + tg::ObjectPath(go) + "\" is on layer " + std::to_string(layer) +
                   ", which " + tg::Resources::ContentRoot() + "/physics_layers.json does not name");
    }
}

void CheckBuildList(Report& report) {
    std::vector<std::string> scenes;
    std::string error;
    ++report.files;
    if (!tg::content::LoadBuildList(scenes, error)) {
        report.Add(error);
        return;
    }
    const std::string path = tg::Resources::ContentRoot() + "/build.json";
    if (static_cast<int>(scenes.size()) < kLevelCount + 1)
        report.Add(path + ": at /scenes: expected the menu at index 0 and levels 1 to " + std::to_string(kLevelCount) +
                   " (" + std::to_string(kLevelCount + 1) + " scenes), got " + std::to_string(scenes.size()));
    std::set<std::string> seen;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string& name = scenes[i];
        std::error_code ec;
        if (!fs::is_regular_file(tg::content::ScenePath(name), ec))
            report.Add(path + ": at /scenes/" + std::to_string(i) + ": scene \"" + name + "\" has no file " +
                       tg::content::ScenePath(name));
        if (!seen.insert(name).second)
            report.Add(path + ": at /scenes/" + std::to_string(i) + ": scene \"" + name +
                       "\" is listed twice (each build index needs a scene of its own)");
    }
}

// The scenes as built, kept for the checks across files.
using BuiltScenes = std::map<std::string, std::unique_ptr<tg::Scene>>;

void CheckScenes(Report& report, BuiltScenes& built) {
    for (const std::string& name : JsonNames(fs::path(tg::Resources::ContentRoot()) / "scenes")) {
        ++report.files;
        tg::Scene& scratch = *(built[name] = std::make_unique<tg::Scene>(name, -1));
        std::vector<std::string> problems;
        {
            LoggedErrors logged(report);
            tg::content::CheckSceneFile(name, scratch, problems);
            report.AddAll(problems);
        }
        CheckLayers(tg::content::ScenePath(name), scratch, report);
    }
}

std::string NameOfVehicle(const tg::GameObject* go) {
    const tg::VehicleController* v = go ? go->GetComponent<tg::VehicleController>() : nullptr;
    return v ? v->VehicleName : std::string();
}

// One index space: car n of a level is vehicle n of the roster (the showrooms list the roster
// itself, and the saved "Current_Car" picks a level's car by that index). A level's cars are the
// game controller's designer list followed by the scene's other cars, in scene order.
void CheckIndexSpace(Report& report, const BuiltScenes& built) {
    std::string error;
    std::vector<std::string> scenes;
    if (!tg::content::LoadBuildList(scenes, error)) return;  // reported with the build list
    std::unique_ptr<tg::Asset> asset = tg::content::LoadAssetFile("Roster", error);
    auto* roster = dynamic_cast<tg::VehicleRoster*>(asset.get());
    if (!roster) return;  // the roster's own problems are reported with the assets
    const std::string rosterPath = tg::Resources::ContentRoot() + "/resources/Roster.json";
    for (size_t index = 1; index < scenes.size() && index <= static_cast<size_t>(kLevelCount); ++index) {
        auto it = built.find(scenes[index]);
        if (it == built.end()) continue;
        tg::Scene& scene = *it->second;
        const tg::GameController* controller = nullptr;
        std::vector<const tg::CarController*> cars;
        for (auto& owned : scene.Internal_Objects())
            if (auto* gc = owned->GetComponent<tg::GameController>()) controller = gc;
        if (!controller) continue;
        for (const auto& ref : controller->AllCars)
            if (const tg::CarController* c = ref.Get()) cars.push_back(c);
        for (auto& owned : scene.Internal_Objects())
            if (auto* c = owned->GetComponent<tg::CarController>(); c && std::find(cars.begin(), cars.end(), c) == cars.end())
                cars.push_back(c);
        const int n = std::min<int>({kSelectableCars, static_cast<int>(cars.size()), roster->Count()});
        for (int i = 0; i < n; ++i) {
            const std::string want = NameOfVehicle(roster->At(i)->Template.Get());
            const std::string have = cars[static_cast<size_t>(i)]->VehicleName;
            if (want == have) continue;
            report.Add(tg::content::ScenePath(scenes[index]) + ": car " + std::to_string(i) + " (object \"" +
                       tg::ObjectPath(cars[static_cast<size_t>(i)]->gameObject()) + "\") is the " + have + ", but vehicle " +
                       std::to_string(i) + " of " + rosterPath + " is the " + want +
                       " (a level's cars follow the roster's order, so a bought vehicle is the one driven)");
        }
    }
}

void CheckTemplates(Report& report) {
    for (const std::string& name : JsonNames(fs::path(tg::Resources::ContentRoot()) / "templates")) {
        ++report.files;
        tg::Scene holder("template " + name, -1);
        std::vector<std::string> problems;
        {
            LoggedErrors logged(report);
            tg::content::CheckTemplateFile(name, holder, problems);
            report.AddAll(problems);
        }
        CheckLayers(tg::Resources::ContentRoot() + "/templates/" + name + ".json", holder, report);
    }
}

void CheckAssets(Report& report) {
    for (const std::string& name : JsonNames(fs::path(tg::Resources::ContentRoot()) / "resources")) {
        ++report.files;
        std::vector<std::string> problems;
        {
            LoggedErrors logged(report);
            tg::content::CheckAssetFile(name, problems);
            report.AddAll(problems);
        }
    }
}

void CheckInputMap(Report& report) {
    const std::string path = tg::Resources::ContentRoot() + "/input.json";
    std::error_code ec;
    if (!fs::exists(path, ec)) return;  // the built-in layout serves
    ++report.files;
    tg::InputSettings settings;
    std::string error;
    if (!tg::InputSettings::LoadFile(path, settings, &error)) report.Add(path + ": " + error);
}

void CheckLayerTable(Report& report) {
    ++report.files;
    LoggedErrors logged(report);
    tg::Physics::LayerToName(0);  // reads the table on first use; its problems are logged
}

// The house adverts' file, and the unit settings against the units it serves (a unit it does not
// serve fails every load of that kind).
void CheckAdverts(Report& report) {
    const std::string path = tg::Resources::ContentRoot() + "/ads.json";
    std::error_code ec;
    if (!fs::exists(path, ec)) return;  // the built-in defaults serve
    ++report.files;
    tg::HouseAdConfig config;
    std::vector<std::string> problems;
    if (!tg::HouseAdConfig::Load(tg::Resources::ContentRoot(), config, problems)) {
        report.AddAll(problems);
        return;
    }
    const tg::AdUnitSettings* units = tg::AdUnitSettings::Get();
    if (!units) return;  // its own problems are reported with the assets
    const std::string unitsFile = tg::Resources::ContentRoot() + "/resources/AdUnits.json";
    const std::pair<const char*, std::pair<const std::string*, const std::string*>> pairs[] = {
        {"InterstitialUnitId", {&units->InterstitialUnitId, &config.interstitial.unit}},
        {"RewardedInterstitialUnitId", {&units->RewardedInterstitialUnitId, &config.rewarded.unit}},
        {"AppOpenUnitId", {&units->AppOpenUnitId, &config.appOpen.unit}}};
    for (const auto& [field, values] : pairs)
        if (*values.first != *values.second)
            report.Add(unitsFile + ": /fields/" + field + ": \"" + *values.first + "\" is not the unit " + path +
                       " serves (\"" + *values.second + "\")");
}

int Usage(FILE* to, int code) {
    std::fprintf(to, "usage: tengates-check [DIR] [--quiet]\n"
                     "  Reads every content file under DIR (default content/) and lists every problem.\n"
                     "  Exit 0 clean, 1 with problems, 2 for bad arguments.\n");
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = "content";
    bool quiet = false, dirGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(stdout, kExitClean);
        if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tengates-check: unknown option \"%.80s\"\n", a.c_str());
            return Usage(stderr, kExitBadArguments);
        } else if (dirGiven) {
            std::fprintf(stderr, "tengates-check: one content folder at most (got a second: \"%.80s\")\n", a.c_str());
            return Usage(stderr, kExitBadArguments);
        } else {
            dir = a;
            dirGiven = true;
        }
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "tengates-check: \"%.200s\" is not a folder\n", dir.c_str());
        return kExitBadArguments;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

    tg::Debug::SetEcho(false);
    tg::Engine::Options options;
    options.contentRoot = dir;
    tg::Engine engine(options);

    Report report;
    CheckBuildList(report);
    CheckLayerTable(report);
    CheckInputMap(report);
    CheckAssets(report);
    CheckAdverts(report);
    CheckTemplates(report);
    BuiltScenes built;
    CheckScenes(report, built);
    CheckIndexSpace(report, built);

    for (const std::string& p : report.problems) std::printf("%s\n", p.c_str());
    if (!quiet || !report.problems.empty())
        std::printf("tengates-check: %zu problem%s in %s (%d files read)\n", report.problems.size(),
                    report.problems.size() == 1 ? "" : "s", dir.c_str(), report.files);
    return report.problems.empty() ? kExitClean : kExitProblems;
}
