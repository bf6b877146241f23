// Numbers read from outside text: the whole token or nothing.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/TextParse.h"

namespace tg {
namespace {

// Runs ParseFloat over a table of texts, checking both the returned flag and the output. The
// output starts at 42, which no row expects, so a write on failure would show. "1e40" is well
// formed but exceeds the largest float, about 3.4e38.
TEST(ParseFloat, TakesTheWholeTokenOrNothing) {
    struct Case { const char* in; bool ok; float value; };
    const Case cases[] = {
        {"6.5", true, 6.5f},   {"-1", true, -1.0f},    {"1e3", true, 1000.0f}, {"0", true, 0.0f},
        {"", false, 0},        {"6.5s", false, 0},     {"6.5 ", false, 0},     {"6,5", false, 0},
        {"nan", false, 0},     {"inf", false, 0},      {"1e40", false, 0},     {"abc", false, 0},
    };
    for (const Case& c : cases) {
        // The quotes make an empty text or a trailing space visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.in + "\"");
        float out = 42.0f;
        EXPECT_EQ(ParseFloat(c.in, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 42.0f) << "untouched on failure";
    }
}

} // namespace
} // namespace tg
