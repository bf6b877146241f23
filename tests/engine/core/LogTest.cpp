// Log formatting and the summary line's sections.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/RunReport.h"

namespace tg::testing {
namespace {

TEST(Log, PlaceholdersAreFilledByPosition) {
    struct Row { const char* fmt; std::string want; };
    // Each row gets the same two arguments, so {0} is Car_0, {1} is 2.5 and {2} has nothing to
    // fill it.
    const Row rows[] = {
        {"[{0}] VehicleSFX without VehicleController in parent", "[Car_0] VehicleSFX without VehicleController in parent"},
        {"{1} then {0}", "2.5 then Car_0"},
        {"{0}{0}", "Car_0Car_0"},
        {"no argument {2} stays", "no argument {2} stays"},
        {"braces {{0}} are literal", "braces {0} are literal"},
        {"open { and {x}", "open { and {x}"},
    };
    for (const Row& r : rows) EXPECT_EQ(detail::FormatLog(r.fmt, {"Car_0", "2.5"}), r.want) << r.fmt;

    Debug::SetEcho(false);
    // The recorder has to exist before the two log calls, whose entries it counts by level.
    LogRecorder log;
    Debug::LogError("[{0}] lost {1} wheels", "Car_1", 2);
    Debug::Log("fine");
    Debug::SetEcho(true);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.Count(LogLevel::Info), 1);
    EXPECT_TRUE(log.Contains("[Car_1] lost 2 wheels"));
}

TEST(RunReportLine, SectionsFollowTheBaseAndBadTextStaysValid) {
    // Sections are held statically, so they are cleared before and after to keep tests from seeing
    // each other's.
    RunReport::Clear();
    RunReport::AddSection("player", [] { return std::string("{\"gear\": 3}"); });
    RunReport::AddSection("ai", [] { return std::string("{broken"); });
    RunReport::AddSection("player", [] { return std::string("{\"gear\": 4}"); });  // replaces
    // Base values are ready-made JSON, which is why the scene brings its own quotes and the frame
    // count has none.
    std::string line = RunReport::BuildLine({{"scene", "\"x\""}, {"frames", "10"}});
    RunReport::Clear();
    // rfind from position 0 is a prefix test. The replaced player section keeps its place ahead of
    // ai.
    EXPECT_EQ(line.rfind("{\"scene\": \"x\", \"frames\": 10, \"player\": {\"gear\":4}, \"ai\": \"invalid section", 0), 0u) << line;
    EXPECT_EQ(line.back(), '}');
}

} // namespace
} // namespace tg::testing
