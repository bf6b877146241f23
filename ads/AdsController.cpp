/*
 * Polls the installed service each frame and turns the pending value in adcounter into a shown
 * advert, then asks for a replacement. Start issues the first loads; their completions arrive
 * through the service and fill the slots that Update reads. App-open adverts take a separate path,
 * from LoadAd into appOpenAd and on screen when the application resumes. Callbacks that touch the
 * controller go through a Ref, because an advert or a load can outlast the scene that started it.
 */
#include "ads/AdsController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"

namespace tg {

TG_REGISTER_COMPONENT(AdsController);
TG_REGISTER_ASSET(AdUnitSettings);

AdUnitSettings* AdUnitSettings::Get() { return Resources::Load<AdUnitSettings>("AdUnits"); }

void AdUnitSettings::Reflect(Reflector& r) {
    r.Field("InterstitialUnitId", InterstitialUnitId);
    r.Field("RewardedInterstitialUnitId", RewardedInterstitialUnitId);
    r.Field("AppOpenUnitId", AppOpenUnitId);
}

namespace {

// The unit identifiers, or empty ones when the settings cannot be read (the loader has logged
// why; the service then refuses the loads, which are logged as failures).
const AdUnitSettings& Units() {
    // Static, so the reference handed out stays valid after the call.
    static const AdUnitSettings kNone;
    const AdUnitSettings* units = AdUnitSettings::Get();
    return units ? *units : kNone;
}

} // namespace

AdsController* AdsController::Instance() {
    if (AdsController* running = instance.Get()) return running;
    GameObject* go = GameObject::Create("AdsController");
    AdsController* created = go->GetComponent<AdsController>();
    if (!created) created = go->AddComponent<AdsController>();
    // Set here as well as in Awake, so the next call finds this controller whether or not Awake
    // has run yet.
    instance = Ref<AdsController>(created);
    return created;
}

// These calls only leave a request for a later Update. adcounter holds one value, so a new request
// overwrites one still pending: 1 followed by 2 before the next frame shows just the rewarded
// advert.
void AdsController::Call_Interstiial() { adcounter = 1; }
void AdsController::ShowInterstitialAd() { adcounter = 1; }
void AdsController::Call_Rewarded_Interstiial() { adcounter = 2; }

// The latest controller to wake takes the slot, even from one still running, which then skips its
// own updates.
void AdsController::Awake() { instance = Self(); }

void AdsController::Start() {
    // A second controller in a scene (a level built from parts that each bring one) stays idle:
    // only the running one loads and shows, so no request is served twice.
    if (instance.Get() != this) return;
    request = AdRequest{};
    RequestInterstitial();
    RequestRewardedInterstitial();
}

void AdsController::Update() {
    if (instance.Get() != this) return;
    // Polled before the requests are looked at, so an advert that finishes loading in this poll
    // can be shown in the same frame.
    if (IAdService* service = AdService::Current()) service->Poll();
    // An advert that is not loaded yet leaves adcounter at 1, so the request waits for a later
    // frame.
    if (adcounter == 1 && interstitial && interstitial->IsLoaded()) {
        // The shown advert stays with the service until it closes; a fresh one loads meanwhile.
        std::shared_ptr<InterstitialAd> shown = interstitial;
        shown->Show();
        adcounter = 0;
        RequestInterstitial();
    }
    // Tests only that the slot is filled, since a rewarded advert is put there after it has
    // loaded. The slot keeps the shown advert until dismissal or failure empties it or a newer
    // load replaces it.
    if (adcounter == 2 && rewardedInterstitialAd) {
        ShowRewardedInterstitialAd();
        adcounter = 0;
        RequestRewardedInterstitial();
    }
}

void AdsController::OnDestroy() {
    // A controller that has already lost the slot to a newer one must not empty it on its way out.
    if (instance.Get() == this) instance = Ref<AdsController>();
}

void AdsController::OnApplicationPause(bool paused) {
    // Runs on the return to the foreground; without an earlier LoadAd there is nothing to show.
    if (!paused) ShowAdIfAvailable();
}

void AdsController::RequestInterstitial() {
    IAdService* service = AdService::Current();
    if (!service) return;
    // Drops the controller's hold on the previous advert; Update keeps its own reference while it
    // shows one.
    interstitial = service->CreateInterstitial(Units().InterstitialUnitId);
    if (!interstitial) return;
    interstitial->LoadAd(request);
    // The log handlers need nothing of the controller, so they may outlive it with their advert.
    interstitial->OnAdLoaded.Subscribe(this, [] { Debug::Log("HandleAdLoaded event received"); });
    interstitial->OnAdFailedToLoad.Subscribe(this, [](const AdError&) {
        Debug::Log("HandleFailedToReceiveAd event received with message: ");
    });
    interstitial->OnAdOpening.Subscribe(this, [] { Debug::Log("HandleAdOpening event received"); });
    interstitial->OnAdClosed.Subscribe(this, [] { Debug::Log("HandleAdClosed event received"); });
}

void AdsController::RequestRewardedInterstitial() {
    IAdService* service = AdService::Current();
    if (!service) return;
    service->LoadRewardedInterstitial(
        Units().RewardedInterstitialUnitId, request,
        [self = Self()](std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error) {
            AdsController* c = self.Get();
            if (!c) return;   // the scene ended while it loaded
            if (error || !ad) {
                // The error may be null here when no advert came either, hence the check before
                // its message is read.
                Debug::Log("Rewarded Interstitial ad load failed with error: " + (error ? error->GetMessage() : std::string()));
                return;
            }
            c->rewardedInterstitialAd = ad;
            Debug::Log("Rewarded Interstitial ad loaded.");
            // Dismissal and failure empty the slot only while it still holds this advert: a fresh
            // one that loaded while this one was on screen stays ready for the next request.
            std::weak_ptr<RewardedInterstitialAd> weak = ad;
            // Captures the advert weakly because the advert itself stores these handlers; a shared
            // pointer would make it own itself and never be freed.
            auto forget = [self, weak] {
                AdsController* owner = self.Get();
                if (owner && owner->rewardedInterstitialAd == weak.lock()) owner->rewardedInterstitialAd.reset();
            };
            ad->OnAdDidPresentFullScreenContent.Subscribe(c, [] { Debug::Log("Rewarded Interstitial ad presented."); });
            ad->OnAdDidDismissFullScreenContent.Subscribe(c, [forget] {
                Debug::Log("Rewarded Interstitial ad dismissed.");
                forget();
            });
            ad->OnAdFailedToPresentFullScreenContent.Subscribe(c, [forget](const AdError& e) {
                Debug::Log("Rewarded Interstitial ad failed to present with error: " + e.GetMessage());
                forget();
            });
            ad->OnPaidEvent.Subscribe(c, [](const AdValue& v) {
                Debug::Log("{0} (currency: {1}, value: {2}", "Rewarded Interstitial ad received a paid event.",
                           v.CurrencyCode, v.Value);
            });
            ad->OnAdDidRecordImpression.Subscribe(c, [] { Debug::Log("Rewarded Interstitial ad recorded an impression."); });
        });
}

void AdsController::ShowRewardedInterstitialAd() {
    if (!rewardedInterstitialAd) return;
    // A local reference keeps the advert alive through Show even if a handler empties the slot.
    std::shared_ptr<RewardedInterstitialAd> shown = rewardedInterstitialAd;
    shown->Show([self = Self()](Reward reward) {
        if (AdsController* c = self.Get()) c->userEarnedRewardCallback(reward);
    });
}

void AdsController::userEarnedRewardCallback(const Reward& reward) {
    Reward r = reward;
    // The result goes only into the log line: an amount of 10 becomes 10 - 10 + 500 = 500.
    r.Amount = r.Amount - 10 + 500;
    RequestRewardedInterstitial();
    Debug::Log("Rewarded Interstitial ad Rewarded : " + detail::LogArg(r.Amount));
}

void AdsController::LoadAd() {
    IAdService* service = AdService::Current();
    if (!service) return;
    service->LoadAppOpen(Units().AppOpenUnitId, ScreenOrientation::LandscapeLeft, request,
                         [self = Self()](std::shared_ptr<AppOpenAd> ad, const AdError* error) {
                             AdsController* c = self.Get();
                             if (!c) return;
                             if (error || !ad) {
                                 Debug::Log("Failed to load the ad. (reason: {0})", error ? error->GetMessage() : std::string());
                                 return;
                             }
                             c->appOpenAd = ad;
                             // Stamped at completion, not at the request, so the lifetime counts
                             // from when the advert arrived.
                             c->loadTime = Time::UtcNowSeconds();
                         });
}

bool AdsController::IsAdAvailable() const {
    if (!appOpenAd) return false;
    // An age of 14340 seconds gives 3.98 hours and passes; 14400 gives exactly 4.0 and fails, as
    // the limit is exclusive.
    const double hours = static_cast<double>(Time::UtcNowSeconds() - loadTime) / 3600.0;
    return hours < kAppOpenLifetimeHours;
}

void AdsController::ShowAdIfAvailable() {
    if (!IsAdAvailable() || isShowingAd) return;
    // Held locally because the dismissal and failure handlers empty appOpenAd.
    std::shared_ptr<AppOpenAd> ad = appOpenAd;
    // A re-shown advert must not log twice: its handlers from an earlier show go first.
    ad->OnAdDidDismissFullScreenContent.Unsubscribe(this);
    ad->OnAdFailedToPresentFullScreenContent.Unsubscribe(this);
    ad->OnAdDidPresentFullScreenContent.Unsubscribe(this);
    ad->OnAdDidRecordImpression.Unsubscribe(this);
    ad->OnPaidEvent.Unsubscribe(this);
    Ref<AdsController> self = Self();
    ad->OnAdDidDismissFullScreenContent.Subscribe(this, [self] {
        Debug::Log("Closed app open ad");
        if (AdsController* c = self.Get()) {
            // The slot is emptied before LoadAd, so nothing counts as available until the next
            // advert arrives.
            c->appOpenAd.reset();
            c->isShowingAd = false;
            c->LoadAd();
        }
    });
    ad->OnAdFailedToPresentFullScreenContent.Subscribe(this, [self](const AdError& e) {
        Debug::Log("Failed to present the ad (reason: {0})", e.GetMessage());
        if (AdsController* c = self.Get()) {
            c->appOpenAd.reset();
            c->LoadAd();
        }
    });
    ad->OnAdDidPresentFullScreenContent.Subscribe(this, [self] {
        Debug::Log("Displayed app open ad");
        if (AdsController* c = self.Get()) c->isShowingAd = true;
    });
    ad->OnAdDidRecordImpression.Subscribe(this, [] { Debug::Log("Recorded ad impression"); });
    ad->OnPaidEvent.Subscribe(this, [](const AdValue& v) {
        Debug::Log("Received paid event. (currency: {0}, value: {1}", v.CurrencyCode, v.Value);
    });
    ad->Show();
}

// Makes these methods callable by name, so the strings must match what the bindings use, spelling
// included.
void AdsController::Reflect(Reflector& r) {
    r.Method("Call_Interstiial", [this] { Call_Interstiial(); });
    r.Method("ShowInterstitialAd", [this] { ShowInterstitialAd(); });
    r.Method("Call_Rewarded_Interstiial", [this] { Call_Rewarded_Interstiial(); });
    r.Method("LoadAd", [this] { LoadAd(); });
    r.Method("ShowAdIfAvailable", [this] { ShowAdIfAvailable(); });
}

} // namespace tg
