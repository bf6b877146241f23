// Opening addresses, reachability and the screen, without touching the desktop.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

namespace tg {
namespace {

// Sends requests to Application and Screen and reads the stored answer back, with no window or
// engine started. The settings are shared by the whole process, so the tests switch the log echo
// on again, drop the reachability override and set the frame rate to -1 once they are done.
TEST(OpenURL, OnlyPlainWebAndStoreAddressesAreOpened) {
    Debug::SetEcho(false);
    Application::SetOpenURLEnabled(false);  // record only: no browser in a test
    struct Row { const char* name; const char* url; bool opened; };
    const Row rows[] = {
        {"https page", "https://example.com/privacy", true},
        {"store search", "market://search?q=pub:Example", true},
        {"http page", "http://example.com", true},
        {"a file", "file:///etc/passwd", false},
        {"a space smuggling a second argument", "https://example.com --new-window", false},
        {"a newline", "https://example.com/\nrm", false},
        {"an option for the opener", "--help", false},
        {"empty", "", false},
        {"javascript", "javascript:alert(1)", false},
    };
    for (const Row& r : rows) {
        // Opening is switched off, yet accepted rows still expect true: the result is the verdict
        // on the address, not a sign that a browser started.
        EXPECT_EQ(Application::OpenURL(r.url), r.opened) << r.name;
        if (r.opened) { EXPECT_EQ(Application::lastOpenedURL(), r.url) << r.name; }
    }
    // Reached even after a failed row, because EXPECT checks do not leave the test.
    Debug::SetEcho(true);
}

TEST(Reachability, OverridesWinOverTheRoutes) {
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
    // Online only rules out NotReachable; which of the reachable kinds is reported is left open.
    EXPECT_NE(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::SetReachabilityOverride(Application::ReachabilityOverride::None);
    // Whatever the machine has, the answer is one of the three and stays put within a second.
    NetworkReachability a = Application::internetReachability(), b = Application::internetReachability();
    EXPECT_EQ(a, b);
}

TEST(ScreenAndRate, RequestsAreKeptInRange) {
    Screen::SetResolution(800, 600, false);
    EXPECT_EQ(Screen::width(), 800);
    Screen::SetResolution(-5, 600, false);
    // One bad dimension is enough: 600 is a valid height, yet the width stays at the earlier 800.
    EXPECT_EQ(Screen::width(), 800) << "a bad size is ignored";
    Application::SetTargetFrameRate(0);
    // Zero reads back as -1, the same value the last line sets, while 30 is kept as given.
    EXPECT_EQ(Application::targetFrameRate(), -1);
    Application::SetTargetFrameRate(30);
    EXPECT_EQ(Application::targetFrameRate(), 30);
    Application::SetTargetFrameRate(-1);
}

} // namespace
} // namespace tg
