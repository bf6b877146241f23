#pragma once
// The advertising service the game shows its adverts through: interstitial, rewarded
// interstitial and app-open adverts, their loads, shows and events. `AdsController` is its only
// user in the game. Two services are ours: the house-advert service (ads/house/), which shows
// the game's own vehicles and levels in the game's user interface, and the scripted double
// (ads/ScriptedAdService.h) that tests drive by hand.
//
// Every completion and event is delivered on the game thread, one at a time, from `Poll`, which
// the running advert controller calls at the start of its frame update. An advert whose owner has
// gone completes for nobody: owners hold the adverts, the service only weak references.
//
//   AdService::Install(std::make_shared<ScriptedAdService>());
//   IAdService* service = AdService::Current();   // null when none is installed

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace tg {

// One default request: no keywords, extras or options.
struct AdRequest {};

// Why a load or show failed: a service-defined code and a message for the log.
struct AdError {
    int Code = 0;
    std::string Message;
    const std::string& GetMessage() const { return Message; }
};

// Revenue of one shown advert, as the service reports it.
struct AdValue {
    std::string CurrencyCode;
    int64_t Value = 0;   // micros of the currency
};

// What a rewarded advert grants when watched to its end.
struct Reward {
    std::string Type;
    double Amount = 0;
};

enum class ScreenOrientation { Portrait = 0, LandscapeLeft = 1, LandscapeRight = 2 };

enum class AdKind { Interstitial = 0, Rewarded = 1, AppOpen = 2 };
const char* AdKindName(AdKind kind);   // "interstitial", "rewarded", "app_open"

// One advert that went on screen, as the runner's summary lists it.
struct ShownAd {
    AdKind kind = AdKind::Interstitial;
    std::string subject;          // what it advertised (a vehicle or a level), empty if nothing
    int scene = -1;               // build index of the active scene when it was shown
    double atSeconds = 0;         // game time when it was shown
    double onScreenSeconds = -1;  // real seconds until it closed; −1 while it is on screen
    bool watchedToEnd = false;    // closed only after its end (a rewarded advert's reward)
};

// An interstitial: created for a unit, loaded with a request, shown once loaded.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    Action<> OnAdLoaded;
    Action<const AdError&> OnAdFailedToLoad;
    Action<> OnAdOpening;
    Action<> OnAdClosed;
};

// A full-screen advert that was loaded already and can be shown (rewarded and app-open adverts).
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;

    Action<> OnAdDidPresentFullScreenContent;
    Action<> OnAdDidDismissFullScreenContent;
    Action<const AdError&> OnAdFailedToPresentFullScreenContent;
    Action<const AdValue&> OnPaidEvent;
    Action<> OnAdDidRecordImpression;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    // `userEarnedRewardCallback` is called once when the advert has been watched to its end,
    // never when it is closed before.
    virtual void Show(std::function<void(Reward)> userEarnedRewardCallback) = 0;
};

class AppOpenAd : public FullScreenAd {
public:
    virtual void Show() = 0;
};

class IAdService {
public:
    // Exactly one of the advert and the error is set.
    using RewardedLoaded = std::function<void(std::shared_ptr<RewardedInterstitialAd>, const AdError*)>;
    using AppOpenLoaded = std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)>;

    virtual ~IAdService() = default;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual void LoadRewardedInterstitial(const std::string& adUnitId, const AdRequest& request, RewardedLoaded completion) = 0;
    virtual void LoadAppOpen(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                             AppOpenLoaded completion) = 0;
    // Delivers the completions and events that are due (game thread, between the game's steps).
    virtual void Poll() = 0;
    // An advert covers the screen (the game takes no input meanwhile).
    virtual bool AdOnScreen() const = 0;
};

// The service the game uses; the programs install the house service, tests the double.
class AdService {
public:
    AdService() = delete;
    static IAdService* Current();
    static void Install(std::shared_ptr<IAdService> service);   // null uninstalls
    // The installed service has an advert on screen (the pause keys leave it alone then).
    static bool AdOnScreen();

    // Every advert shown since the list was last cleared, in order (services record them).
    static const std::vector<ShownAd>& Shown();
    static size_t RecordShown(ShownAd ad);   // its index in Shown()
    static void RecordClosed(size_t index, double onScreenSeconds, bool watchedToEnd);
    static void ClearShown();
    // Shown() as a JSON list: [{"kind": "interstitial", "subject": "Coupe", "scene": 3,
    // "at_s": 41.2, "on_screen_s": 3.0, "watched_to_end": true}, ...] (on_screen_s null while open).
    static std::string ShownJson();
};

} // namespace tg
