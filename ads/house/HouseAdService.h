#pragma once
// Our own advertising service: full-screen adverts for the game's own vehicles and levels, drawn
// in the game's user interface. No network and no third-party code. How it behaves is content
// (content/ads.json): each kind's load latency and fill rate, the seconds before an interstitial
// may be closed, the length of a rewarded advert, the failure codes and the units it serves.
//
// - A load ends after its latency (real seconds, counted on the game's unscaled clock) with an
//   advert, or with a failure: the unit is not one the service serves, the fill rate said no, or
//   the platform has no internet connection (--offline) when the load starts or ends.
// - A shown advert covers the screen (HouseAdPanel), pauses game time and sound, and takes the
//   keys, the gamepad and the pointers until it closes; adverts asked for while one is on screen
//   follow it in order.
// - An interstitial can be closed after `close_after_s` (3 s); a rewarded advert can be skipped at
//   any time but reports its reward only when watched to its end; an app-open advert can be closed
//   at once.
//
// Nobody watches a headless run: `unattended` closes each advert the moment it may close (a
// rewarded one at its end, watched through).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ads/AdService.h"
#include "engine/core/Object.h"

namespace tg {

class HouseAdPanel;

struct HouseAdKindConfig {
    std::string unit;          // the advert unit the service serves for this kind
    float loadLatency = 1.0f;  // s from the load to its answer
    float fillRate = 1.0f;     // 0 … 1: the share of loads answered with an advert
};

struct HouseAdConfig {
    HouseAdKindConfig interstitial{"house/interstitial", 1.0f, 1.0f};
    HouseAdKindConfig rewarded{"house/rewarded_interstitial", 1.5f, 1.0f};
    HouseAdKindConfig appOpen{"house/app_open", 0.5f, 1.0f};
    float interstitialCloseAfter = 3.0f;   // s before an interstitial may be closed
    float rewardedLength = 8.0f;           // s to watch a rewarded advert to its end
    float appOpenCloseAfter = 0.0f;        // s before an app-open advert may be closed
    AdError invalidUnit{1, "Invalid request: the ad unit is not served."};
    AdError networkError{2, "Network error: no internet connection."};
    AdError noFill{3, "No fill."};
    uint32_t seed = 1;                     // the fill draws, the same in every run

    const HouseAdKindConfig& Of(AdKind kind) const;
    // Reads content/ads.json's text; false with every problem (JSON path and what was expected)
    // in `errors`. Missing keys keep their defaults.
    static bool Parse(const std::string& text, HouseAdConfig& out, std::vector<std::string>& errors);
    // Reads CONTENT/ads.json; a missing file keeps the defaults (true), a bad one gives false.
    static bool Load(const std::string& contentRoot, HouseAdConfig& out, std::vector<std::string>& errors);
};

// What a house advert shows.
struct HouseCreative {
    std::string headline;   // "The Coupe", "Level 4"
    std::string body;       // a line about it
    std::string subject;    // for the record: the vehicle's or level's name
};

class HouseAdService final : public IAdService, public std::enable_shared_from_this<HouseAdService> {
public:
    explicit HouseAdService(HouseAdConfig config = {});
    ~HouseAdService() override;

    bool unattended = false;   // close adverts by themselves (headless runs)
    const HouseAdConfig& config() const { return m_Config; }

    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    void LoadRewardedInterstitial(const std::string& adUnitId, const AdRequest& request, RewardedLoaded completion) override;
    void LoadAppOpen(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     AppOpenLoaded completion) override;
    void Poll() override;
    bool AdOnScreen() const override;

    // The panel on screen, or null.
    HouseAdPanel* Panel() const;
    // The creative the next advert shows: vehicles the player does not own yet, then levels not
    // yet open, in turn (the game's vehicles and levels when everything is had).
    HouseCreative NextCreative();

    // ---- the panel's side --------------------------------------------------------------------
    // The advert on screen has been shown (presented, impression), was closed after
    // `onScreenSeconds` (watched to its end or not). Its events wait for the next poll.
    void Internal_Presented();
    void Internal_Closed(bool watchedToEnd, double onScreenSeconds);

private:
    class Interstitial;
    template <class Ad>
    class ShownOnce;
    class Rewarded;
    class AppOpen;
    struct PendingLoad;
    struct Show;

    bool Offline() const;
    const AdError* Refusal(AdKind kind, const std::string& unit) const;
    void StartLoad(PendingLoad load);
    void Enqueue(Show show);
    void OpenNext();
    void Later(std::function<void()> event) { m_Events.push_back(std::move(event)); }

    HouseAdConfig m_Config;
    std::mt19937 m_Random;
    std::vector<PendingLoad> m_Loads;
    std::deque<Show> m_Shows;                    // front is on screen while the panel lives
    std::vector<std::function<void()>> m_Events; // delivered at the next poll, in order
    Ref<HouseAdPanel> m_Panel;
    int m_Creative = 0;
};

} // namespace tg
