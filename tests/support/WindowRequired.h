#pragma once
// Window tests skip themselves where no window can open (no display, no offscreen driver, the
// window program not built). Where the environment promises a window (TG_REQUIRE_WINDOW set, as
// .ci/run does after starting Xvfb), that skip is a failure instead, so CI never passes with the
// window tests quietly left out.

#include <gtest/gtest.h>

#include <cstdlib>

namespace tg::testing {
inline bool WindowRequired() {
    const char* v = std::getenv("TG_REQUIRE_WINDOW");
    return v && *v && *v != '0';
}
}  // namespace tg::testing

// Use like GTEST_SKIP(): `if (!window) TG_SKIP_WITHOUT_WINDOW() << "no display: " << err;`
#define TG_SKIP_WITHOUT_WINDOW()                                                                       \
    return ::testing::internal::AssertHelper(                                                          \
               ::tg::testing::WindowRequired() ? ::testing::TestPartResult::kFatalFailure              \
                                               : ::testing::TestPartResult::kSkip,                     \
               __FILE__, __LINE__,                                                                     \
               ::tg::testing::WindowRequired() ? "TG_REQUIRE_WINDOW is set, so this window test must run" \
                                               : "") = ::testing::Message()
