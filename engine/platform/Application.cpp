#include "engine/platform/Application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

extern char** environ;

namespace tg {

namespace {
struct State {
    bool mobile = false;
    Application::ReachabilityOverride reach = Application::ReachabilityOverride::None;
    double lastReachCheck = -10;
    NetworkReachability cached = NetworkReachability::NotReachable;
    std::string lastUrl;
    bool openEnabled = false;
    int targetFps = -1;
    int sleepTimeout = Application::kSystemSetting;
    bool focused = true;
    bool runInBackground = false;
};
State& S() {
    static State s;
    return s;
}
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A route exists when /proc/net/route lists a default route, or any route through an interface
// other than loopback. Nothing is sent.
NetworkReachability ReadRoutes() {
    std::ifstream f("/proc/net/route");
    if (!f) return NetworkReachability::NotReachable;
    std::string line;
    std::getline(f, line);  // header
    bool any = false;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string iface, dest, gateway, flags;
        if (!(s >> iface >> dest >> gateway >> flags)) continue;
        if (iface == "lo") continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (!(fl & 1)) continue;  // RTF_UP
        any = true;
        if (dest == "00000000") break;
    }
    if (!any) {
        // IPv6-only hosts: a default route in /proc/net/ipv6_route.
        std::ifstream f6("/proc/net/ipv6_route");
        while (std::getline(f6, line)) {
            std::istringstream s(line);
            std::string dst, dlen, src, slen, next, metric, ref, use, flags, iface;
            if (!(s >> dst >> dlen >> src >> slen >> next >> metric >> ref >> use >> flags >> iface)) continue;
            if (iface != "lo" && dlen == "00" && (std::strtoul(flags.c_str(), nullptr, 16) & 1)) { any = true; break; }
        }
    }
    return any ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}
} // namespace

bool Application::isMobilePlatform() { return S().mobile; }
void Application::SetMobilePlatform(bool mobile) { S().mobile = mobile; }

NetworkReachability Application::internetReachability() {
    switch (S().reach) {
    case ReachabilityOverride::Offline: return NetworkReachability::NotReachable;
    case ReachabilityOverride::Online: return NetworkReachability::ReachableViaLocalAreaNetwork;
    case ReachabilityOverride::None: break;
    }
    double now = NowSeconds();
    if (now - S().lastReachCheck >= 1.0) {
        S().lastReachCheck = now;
        S().cached = ReadRoutes();
    }
    return S().cached;
}
void Application::SetReachabilityOverride(ReachabilityOverride o) { S().reach = o; }

bool Application::OpenURL(const std::string& url) {
    // Only web and store addresses, and nothing that a shell or the opener could read as an
    // option or a second argument.
    bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("market://", 0) == 0;
    bool clean = !url.empty() && url.size() < 4096;
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) clean = false;
    if (!scheme || !clean) {
        Debug::LogError("OpenURL refused \"{0}\": only http, https and market addresses without spaces or control characters are opened", url);
        return false;
    }
    S().lastUrl = url;
    if (!S().openEnabled) {
        Debug::Log("OpenURL {0} (recorded, not opened)", url);
        return true;
    }
    // posix_spawnp runs xdg-open directly with the address as its only argument: no shell.
    pid_t pid = 0;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Debug::LogError("OpenURL: cannot start xdg-open ({0}); open {1} yourself", std::strerror(rc), url);
        return false;
    }
    // Reap it in the background so no zombie is left; the game does not wait for the browser.
    std::thread([pid] { int st = 0; waitpid(pid, &st, 0); }).detach();
    return true;
}
const std::string& Application::lastOpenedURL() { return S().lastUrl; }
void Application::SetOpenURLEnabled(bool really) { S().openEnabled = really; }

void Application::Quit() {
    if (Engine* e = Engine::Get()) e->Quit();
}

int Application::targetFrameRate() { return S().targetFps; }
void Application::SetTargetFrameRate(int fps) { S().targetFps = fps <= 0 ? -1 : std::min(fps, 1000); }

int Application::sleepTimeout() { return S().sleepTimeout; }
void Application::SetSleepTimeout(int seconds) { S().sleepTimeout = seconds; }

bool Application::isFocused() { return S().focused; }
void Application::Internal_SetFocused(bool f) { S().focused = f; }
bool Application::runInBackground() { return S().runInBackground; }

double FramePacer::Wait(int targetFps) {
    double now = NowSeconds();
    if (targetFps > 0) {
        double frame = 1.0 / targetFps;
        if (m_Next <= 0 || now > m_Next + frame) m_Next = now;  // first frame, or far behind: no catch-up burst
        // Sleep most of the way, then spin the last half millisecond for an even rhythm.
        double wake = m_Next - 0.0005;
        if (wake > now) std::this_thread::sleep_for(std::chrono::duration<double>(wake - now));
        while (NowSeconds() < m_Next) {}
        m_Next += frame;
    }
    double t = NowSeconds();
    double dt = m_Last > 0 ? t - m_Last : (targetFps > 0 ? 1.0 / targetFps : 1.0 / 60.0);
    m_Last = t;
    return dt;
}

} // namespace tg
