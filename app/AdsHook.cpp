// The advertising service of both programs: the house adverts, with content/ads.json's latency,
// fill and failures. Nobody watches a headless run, so there each advert closes by itself the
// moment it may (a rewarded one at its end); in the window, and in replays of window runs, the
// player closes them. The summary line lists the adverts shown under "level": "ads_shown" (the
// level's own section carries the list when the scene writes one).

#include <memory>

#include "ads/AdService.h"
#include "ads/house/HouseAdService.h"
#include "app/AppCommon.h"
#include "engine/core/RunReport.h"

namespace tg::app {
namespace {

constexpr const char* kLevelSection = "level";

struct RegisterAds {
    RegisterAds() {
        AddHook({"adverts",
                 [](AppContext& ctx, std::string& error) {
                     HouseAdConfig config;
                     std::vector<std::string> problems;
                     if (!HouseAdConfig::Load(ctx.options.contentRoot, config, problems)) {
                         error = problems.empty() ? "ads.json could not be read" : problems.front();
                         for (size_t i = 1; i < problems.size(); ++i) error += "; " + problems[i];
                         return false;
                     }
                     auto service = std::make_shared<HouseAdService>(config);
                     service->unattended = !ctx.options.playerInputDrives;
                     AdService::ClearShown();
                     AdService::Install(service);
                     return true;
                 },
                 [](AppContext&) {
                     bool levelWritten = false;
                     for (const std::string& name : RunReport::SectionNames()) levelWritten = levelWritten || name == kLevelSection;
                     if (!levelWritten)
                         RunReport::AddSection(kLevelSection, [] { return "{\"ads_shown\": " + AdService::ShownJson() + "}"; });
                 }});
    }
} s_RegisterAds;

} // namespace
} // namespace tg::app
