#pragma once
// An advertising service that does what its script says, for tests: loads wait until the test
// completes them (or all fill, or all fail, at the next poll), shown adverts stay on screen until
// the test closes them (or close by themselves at the next poll), and every load and show is
// recorded.
//
//   auto ads = std::make_shared<ScriptedAdService>();
//   AdService::Install(ads);
//   ... a frame: the controller asks for its adverts ...
//   ads->CompleteLoad(AdKind::Interstitial);          // the interstitial has loaded
//   AdsController::adcounter = 1;  ... a frame ...    // it is shown
//   ads->Close(/*watchedToEnd=*/true);

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdService.h"

namespace tg {

class ScriptedAdService final : public IAdService {
public:
    // How loads end: when the test completes them, or at the next poll with an advert or an error.
    enum class Answer { Hold, Fill, Fail };
    Answer answer = Answer::Hold;
    AdError failure{3, "No fill."};   // the error of Fail and of CompleteLoad(kind, false)
    // A shown advert presents, records its impression, is watched to its end and closes at the next
    // poll (a game that nobody watches).
    bool autoClose = false;

    struct Load {
        AdKind kind;
        std::string adUnitId;
    };
    std::vector<Load> loads;      // every load started, in order
    std::vector<AdKind> shown;    // every advert shown, in order (also in AdService::Shown())

    // Loads of this kind started and not yet ended.
    int PendingLoads(AdKind kind) const;
    // Ends the oldest pending load of this kind with an advert (or with `failure`); false when
    // there is none.
    bool CompleteLoad(AdKind kind, bool filled = true);

    // The advert on screen (the latest shown and not yet closed), or none.
    bool OnScreen() const { return !m_Screen.empty(); }
    AdKind OnScreenKind() const;
    // Events of the advert on screen; false when none is on screen.
    bool Present();                        // opening / presented
    bool Impression();
    bool Paid(const AdValue& value);
    bool FailToPresent(const AdError& error);   // it leaves the screen
    // It closes; a rewarded advert watched to its end grants its reward first.
    bool Close(bool watchedToEnd);
    Reward reward{"coins", 10};

    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    void LoadRewardedInterstitial(const std::string& adUnitId, const AdRequest& request, RewardedLoaded completion) override;
    void LoadAppOpen(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     AppOpenLoaded completion) override;
    void Poll() override;
    bool AdOnScreen() const override { return OnScreen(); }

private:
    class Interstitial;
    class Rewarded;
    class AppOpen;
    friend class Interstitial;
    friend class Rewarded;
    friend class AppOpen;

    struct Pending {
        AdKind kind;
        std::weak_ptr<Interstitial> interstitial;
        RewardedLoaded rewardedDone;
        AppOpenLoaded appOpenDone;
    };
    struct Showing {
        AdKind kind;
        std::shared_ptr<InterstitialAd> interstitial;
        std::shared_ptr<FullScreenAd> fullScreen;
        std::function<void(Reward)> onReward;
        size_t record = 0;   // its entry in AdService::Shown()
    };
    void Finish(Pending p, bool filled);
    void PutOnScreen(Showing s);

    std::vector<Pending> m_Pending;
    std::vector<Showing> m_Screen;   // the last is on top
};

} // namespace tg
