#pragma once
// The game's only contact with the advertising service. Any part of the game asks for an advert
// by setting the class-wide request value `adcounter` (1 interstitial, 2 rewarded interstitial,
// 0 nothing pending); the controller of the loaded scene polls it every frame and shows the
// advert as soon as one has loaded, so a request made at a finish or just before a scene change
// is honoured whenever the advert arrives:
//
//   AdsController::adcounter = 1;   // an interstitial, as soon as one is ready
//
// It keeps one interstitial and one rewarded interstitial loading or loaded from its first frame
// on, and a fresh one of a kind each time one is shown. App-open adverts load on request
// (`LoadAd`), are kept for at most four hours and are shown when the application returns to the
// foreground. Every advert event is written to the debug log with a fixed text. Failures are only
// logged: the game never waits for an advert.
//
// Each scene in which adverts may appear holds one controller; it is not carried over from scene
// to scene, while `adcounter` is.

#include <cstdint>
#include <memory>
#include <string>

#include "ads/AdService.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace tg {

// The three advert unit identifiers: the publisher's advertising account, configuration only
// (content/resources/AdUnits.json).
class AdUnitSettings final : public Asset {
    TG_ASSET(AdUnitSettings)
public:
    std::string InterstitialUnitId;
    std::string RewardedInterstitialUnitId;
    std::string AppOpenUnitId;

    // The asset named "AdUnits" (null, with one logged error, when it is missing or malformed).
    static AdUnitSettings* Get();
    void Reflect(Reflector& r) override;
};

class AdsController : public Behaviour {
    TG_COMPONENT(AdsController)
public:
    // Pending advert request: 0 none, 1 interstitial, 2 rewarded interstitial. Shared by the
    // whole game and kept across scene loads.
    inline static int adcounter = 0;

    // The running controller: the controller of the loaded scene, which takes the slot when it is
    // created. Only when there is none does it create one (on an object of its own) and keep it.
    static AdsController* Instance();

    std::shared_ptr<InterstitialAd> interstitial;                       // replaced by every new request
    std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAd;     // empty until one loads
    std::shared_ptr<AppOpenAd> appOpenAd;                               // the loaded app-open advert
    bool isShowingAd = false;                                           // an app-open advert is on screen
    AdRequest request;                                                  // built before the first frame
    int64_t loadTime = 0;                                               // UTC seconds when appOpenAd loaded

    // Requests bound to buttons and called by the game.
    void Call_Interstiial();             // adcounter = 1
    void ShowInterstitialAd();           // adcounter = 1
    void Call_Rewarded_Interstiial();    // adcounter = 2
    // Loads an app-open advert (kept until a new load replaces it).
    void LoadAd();
    // Shows the app-open advert when it is usable and none is on screen.
    void ShowAdIfAvailable();
    // An app-open advert is loaded and less than 4 hours old.
    bool IsAdAvailable() const;

    // Internal steps.
    void RequestInterstitial();
    void RequestRewardedInterstitial();
    void ShowRewardedInterstitialAd();
    void userEarnedRewardCallback(const Reward& reward);   // grants nothing

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void Reflect(Reflector& r) override;

    static constexpr double kAppOpenLifetimeHours = 4.0;

private:
    inline static Ref<AdsController> instance;
    Ref<AdsController> Self() { return Ref<AdsController>(this); }
};

} // namespace tg
