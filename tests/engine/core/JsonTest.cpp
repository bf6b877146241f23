// The one JSON string quoter of the summary line and the reports.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"

namespace tg {
namespace {

TEST(JsonQuote, EscapesWhatJsonNeedsAndKeepsTheRest) {
    struct Case { const char* name; std::string in; std::string out; };
    const Case cases[] = {
        {"plain", "Race_0", "\"Race_0\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"newline, tab, return", "a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {"other control characters", std::string("x\x01y\x1f", 4), "\"x\\u0001y\\u001f\""},
        {"UTF-8 passes unchanged", "K\xc3\xbchlerhaube", "\"K\xc3\xbchlerhaube\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonQuote(c.in), c.out);
        // Whatever goes in reads back the same through a JSON parser.
        EXPECT_EQ(nlohmann::json::parse(JsonQuote(c.in)).get<std::string>(), c.in);
    }
}

} // namespace
} // namespace tg
