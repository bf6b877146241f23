#pragma once
// The application and its platform: mobile flag, network reachability, opening addresses,
// quitting, frame pacing and the screen's sleep timeout.

#include <string>

namespace tg {

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class Application {
public:
    // The game runs as on a phone (touch controls, mouse as a finger); from --mobile or a setting.
    static bool isMobilePlatform();
    static void SetMobilePlatform(bool mobile);

    // From the system's routes (a default route or any non-loopback interface up; nothing is
    // sent); --offline / --online pin the answer. Read at most once per second.
    static NetworkReachability internetReachability();
    enum class ReachabilityOverride { None, Offline, Online };
    static void SetReachabilityOverride(ReachabilityOverride o);

    // Opens the address with the desktop's opener (xdg-open, started directly with the address
    // as its only argument, never through a shell). Only http, https and market addresses are
    // opened; others are refused with a logged error. Headless runs record the address instead.
    static bool OpenURL(const std::string& url);
    static const std::string& lastOpenedURL();
    static void SetOpenURLEnabled(bool really);   // false: record only (headless, tests)

    // Ends the run at the end of the frame.
    static void Quit();

    // Frames per second the window paces itself to; −1 = as fast as drawing allows (the
    // display's refresh rate where vsync works). Headless runs ignore it.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Screen sleep timeout in seconds, or kNeverSleep; the window inhibits the screensaver while
    // it is kNeverSleep.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    static int sleepTimeout();
    static void SetSleepTimeout(int seconds);

    // Focus and pause state as the window reports it.
    static bool isFocused();
    static void Internal_SetFocused(bool f);
    static bool runInBackground();          // keep running while unfocused (default false)
};

// Keeps frames at the target rate with our own sleep (swap intervals are unreliable under Xvfb).
class FramePacer {
public:
    // Sleeps until one frame time after the previous call; returns the real seconds since it.
    double Wait(int targetFps);
private:
    double m_Next = 0;
    double m_Last = 0;
};

} // namespace tg
