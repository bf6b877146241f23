// The advert controller against the scripted service: what it loads, when it shows, what it logs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdsController.h"
#include "ads/ScriptedAdService.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

// Drives a controller frame by frame against a scripted service: a load or an advert event happens
// when the test calls for it, so the steps from load to request to show can be checked one at a
// time.
class AdsControllerTest : public testing::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // The request value is static and outlives the controllers, so one left by an earlier test
        // would be served here.
        AdsController::adcounter = 0;
        ads = std::make_shared<ScriptedAdService>();
        // Has to be in place before a controller is made, since the controller asks for its loads
        // on its first frame.
        AdService::Install(ads);
        Time::SetUtcOverride(kUtcStart);
    }
    void TearDown() override {
        EngineWorld::TearDown();
        AdService::Install(nullptr);
        AdsController::adcounter = 0;
        Time::SetUtcOverride(-1);
    }
    // A scene controller past its first frame.
    AdsController* MakeController() {
        // The frame makes the controller ask for its interstitial and its rewarded advert, which
        // gives CompleteLoad something to answer.
        auto* c = GameObject::Create("Ads")->AddComponent<AdsController>();
        Frame();
        return c;
    }
    void Frame() { engine->Frame(1.0f / 60.0f); }
    // A controller whose advert of `kind` has loaded and is asked for: on screen after its frame.
    AdsController* ShowLoaded(AdKind kind) {
        AdsController* c = MakeController();
        ads->CompleteLoad(kind);
        // 1 asks for an interstitial and 2 for a rewarded advert. Pass just those two kinds:
        // AppOpen would also write 2.
        AdsController::adcounter = kind == AdKind::Interstitial ? 1 : 2;
        Frame();
        return c;
    }
    // Kinds of the loads asked for so far, in order. Completed loads stay in the list, so its size
    // counts requests and not what is still pending.
    std::vector<AdKind> LoadKinds() const {
        std::vector<AdKind> kinds;
        for (const auto& l : ads->loads) kinds.push_back(l.kind);
        return kinds;
    }

    // Pinned clock in seconds; the app-open tests count an advert's age from it.
    static constexpr int64_t kUtcStart = 1'800'000'000;
    std::shared_ptr<ScriptedAdService> ads;
};

// Both loads come without a request having been made. No app-open advert is among them, which is
// why the tests that need one call LoadAd themselves.
TEST_F(AdsControllerTest, FirstFrameLoadsOneInterstitialThenOneRewardedForTheSetUnits) {
    MakeController();
    ASSERT_EQ(ads->loads.size(), 2u);
    EXPECT_EQ(ads->loads[0].kind, AdKind::Interstitial);
    EXPECT_EQ(ads->loads[1].kind, AdKind::Rewarded);
    EXPECT_EQ(ads->loads[0].adUnitId, AdUnitSettings::Get()->InterstitialUnitId);
    EXPECT_EQ(ads->loads[1].adUnitId, AdUnitSettings::Get()->RewardedInterstitialUnitId);
    EXPECT_FALSE(AdUnitSettings::Get()->InterstitialUnitId.empty());
    Frame();
    EXPECT_EQ(ads->loads.size(), 2u) << "nothing more loads while no advert is shown";
}

// What a request does, by what has loaded when it is made.
struct RequestCase {
    const char* name;
    bool interstitialLoaded;
    bool rewardedLoaded;
    std::vector<int> requests;   // values written to adcounter before the frame, in order
    std::vector<AdKind> shown;
    // 0 when the request was served, else the value that is still waiting.
    int adcounterAfter;
};

class AdRequests : public AdsControllerTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(AdRequests, ShowWhatIsReadyAndKeepTheRestPending) {
    const RequestCase& c = GetParam();
    MakeController();
    if (c.interstitialLoaded) ads->CompleteLoad(AdKind::Interstitial);
    if (c.rewardedLoaded) ads->CompleteLoad(AdKind::Rewarded);
    // Each write replaces the one before and no frame runs in between, so the poll sees the last
    // value alone: {1, 2} leaves 2 and shows just the rewarded advert.
    for (int r : c.requests) AdsController::adcounter = r;
    Frame();
    EXPECT_EQ(ads->shown, c.shown);
    EXPECT_EQ(AdsController::adcounter, c.adcounterAfter);
    // A shown advert has its successor loading at once.
    for (AdKind k : c.shown) EXPECT_EQ(ads->PendingLoads(k), 1) << AdKindName(k);
}

// The two "not loaded" rows have the other kind ready, which proves that a request is never served
// with the wrong advert. The 7 is neither 1 nor 2, so it is neither served nor cleared.
INSTANTIATE_TEST_SUITE_P(
    Polling, AdRequests,
    ::testing::Values(
        RequestCase{"nothing_pending", true, true, {}, {}, 0},
        RequestCase{"interstitial_ready", true, false, {1}, {AdKind::Interstitial}, 0},
        RequestCase{"interstitial_not_loaded_stays_pending", false, true, {1}, {}, 1},
        RequestCase{"rewarded_ready", false, true, {2}, {AdKind::Rewarded}, 0},
        RequestCase{"rewarded_not_loaded_stays_pending", true, false, {2}, {}, 2},
        RequestCase{"one_then_two_only_rewarded_is_considered", true, true, {1, 2}, {AdKind::Rewarded}, 0},
        RequestCase{"two_then_one_only_interstitial_is_considered", true, true, {2, 1}, {AdKind::Interstitial}, 0},
        RequestCase{"unknown_value_is_left_alone", true, true, {7}, {}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// The request outlives the controller that could not serve it: the first one fails to load, and a
// second one finds the same static value and shows its own advert.
TEST_F(AdsControllerTest, PendingInterstitialShowsTheFrameItLoadsEvenAfterAFailedLoad) {
    LogRecorder log;
    MakeController();
    AdsController::adcounter = 1;
    ads->CompleteLoad(AdKind::Interstitial, /*filled=*/false);
    // Thirty frames are half a second of engine time, enough for a retry on a following frame to
    // appear as a pending load.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(log.Contains("HandleFailedToReceiveAd event received with message: "));
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_EQ(AdsController::adcounter, 1) << "a failed load is not retried and the request waits";
    EXPECT_EQ(ads->PendingLoads(AdKind::Interstitial), 0);

    // The next scene's controller loads one and serves the request at once.
    GameObject::Find("Ads")->SetActive(false);
    // The first controller's object was switched off, so the new one does the serving. Nothing
    // writes adcounter again; it still holds the 1 from above.
    MakeController();
    ads->CompleteLoad(AdKind::Interstitial);
    Frame();
    EXPECT_EQ(ads->shown, std::vector<AdKind>{AdKind::Interstitial});
    EXPECT_EQ(AdsController::adcounter, 0);
}

TEST_F(AdsControllerTest, InterstitialEventsAreLoggedWithTheirTexts) {
    LogRecorder log;
    ShowLoaded(AdKind::Interstitial);
    // The loaded event was already logged within ShowLoaded; these two calls bring the opening and
    // the closed event.
    ads->Present();
    ads->Close(true);
    for (const char* text : {"HandleAdLoaded event received", "HandleAdOpening event received",
                             "HandleAdClosed event received"})
        EXPECT_TRUE(log.Contains(text)) << text;
}

TEST_F(AdsControllerTest, RewardedWatchedToTheEndLogsTheRewardAndLoadsAnother) {
    LogRecorder log;
    ShowLoaded(AdKind::Rewarded);
    ads->Present();
    ads->Impression();
    ads->Paid({"EUR", 1250});
    // The service offers 10, yet the log line expected below says 500: the logged amount does not
    // come from the service's reward.
    ads->reward = {"coins", 10};
    ads->Close(/*watchedToEnd=*/true);
    // The load made on the first frame was completed in ShowLoaded and does not count here.
    EXPECT_EQ(ads->PendingLoads(AdKind::Rewarded), 2) << "one requested at show time, one on the reward";
    for (const char* text : {"Rewarded Interstitial ad loaded.", "Rewarded Interstitial ad presented.",
                             "Rewarded Interstitial ad recorded an impression.",
                             "Rewarded Interstitial ad received a paid event. (currency: EUR, value: 1250",
                             "Rewarded Interstitial ad Rewarded : 500", "Rewarded Interstitial ad dismissed."})
        EXPECT_TRUE(log.Contains(text)) << text;
}

TEST_F(AdsControllerTest, RewardedClosedEarlyGrantsNothing) {
    LogRecorder log;
    ShowLoaded(AdKind::Rewarded);
    ads->Close(/*watchedToEnd=*/false);
    // The searched text stops before the amount, so a reward line with any number fails the test.
    // The space and colon keep the ordinary "Rewarded Interstitial ad" lines from matching.
    for (const auto& line : log.lines) EXPECT_EQ(line.second.find("Rewarded : "), std::string::npos) << line.second;
    EXPECT_EQ(ads->PendingLoads(AdKind::Rewarded), 1) << "only the one requested at show time";
    EXPECT_TRUE(log.Contains("Rewarded Interstitial ad dismissed."));
}

TEST_F(AdsControllerTest, RewardedLoadFailureIsLoggedWithTheErrorText) {
    LogRecorder log;
    MakeController();
    // Set before the load completes, because the failed completion hands this error to the
    // controller.
    ads->failure = {3, "No fill."};
    ads->CompleteLoad(AdKind::Rewarded, false);
    EXPECT_TRUE(log.Contains("Rewarded Interstitial ad load failed with error: No fill."));
    // A request made after the failure finds no advert ready and waits, just as one made before it
    // does.
    AdsController::adcounter = 2;
    Frame();
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_EQ(AdsController::adcounter, 2);
}

// The controller keeps one rewarded slot while two adverts can be alive: the one on screen and its
// successor. The end of an advert may empty the slot only if the slot still holds that same
// advert.
TEST_F(AdsControllerTest, DismissingAShownRewardedKeepsTheOneThatLoadedMeanwhile) {
    LogRecorder log;
    auto* c = ShowLoaded(AdKind::Rewarded);
    // From here the slot holds the successor, so closing the first advert must leave it alone.
    ads->CompleteLoad(AdKind::Rewarded);   // the successor loads while the first is on screen
    ASSERT_TRUE(c->rewardedInterstitialAd);
    ads->Close(false);
    EXPECT_TRUE(c->rewardedInterstitialAd) << "the fresh advert stays ready";
    AdsController::adcounter = 2;
    Frame();
    EXPECT_EQ(ads->shown, (std::vector<AdKind>{AdKind::Rewarded, AdKind::Rewarded}));

    // This time no successor has loaded since the show, so the slot still holds the advert that
    // fails and has to be emptied.
    ads->FailToPresent({5, "Already used."});
    EXPECT_TRUE(log.Contains("Rewarded Interstitial ad failed to present with error: Already used."));
    EXPECT_FALSE(c->rewardedInterstitialAd) << "the failed advert was the one in the slot";
}

// Resuming the application after the app-open advert loaded: shown while it is young enough.
struct ResumeCase {
    const char* name;
    // Added to kUtcStart, the moment at which the load completes.
    int64_t secondsSinceLoad;
    bool shown;
};
class AppOpenResume : public AdsControllerTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(AppOpenResume, ShowsOnlyWithinFourHours) {
    auto* c = MakeController();
    c->LoadAd();
    ads->CompleteLoad(AdKind::AppOpen);
    // Moved after the load has completed, so the advert's age is exactly the number of seconds in
    // the case.
    Time::SetUtcOverride(kUtcStart + GetParam().secondsSinceLoad);
    engine->SetApplicationPaused(true);
    EXPECT_TRUE(ads->shown.empty()) << "nothing on pause";
    engine->SetApplicationPaused(false);
    EXPECT_EQ(ads->OnScreen(), GetParam().shown);
    EXPECT_TRUE(c->appOpenAd) << "an expired advert stays until a new load replaces it";
}

// Four hours are 14400 s. An age of 14399 s still shows and 14400 s does not, so the limit itself
// already counts as expired.
INSTANTIATE_TEST_SUITE_P(Lifetime, AppOpenResume,
                         ::testing::Values(ResumeCase{"at_once", 0, true},
                                           ResumeCase{"three_hours_fifty_nine", 3 * 3600 + 59 * 60, true},
                                           ResumeCase{"one_second_short_of_four_hours", 4 * 3600 - 1, true},
                                           ResumeCase{"four_hours", 4 * 3600, false},
                                           ResumeCase{"a_day", 24 * 3600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes one advert from load to dismissal, a second to a failed presentation, and ends with a
// failed load. The dismissal and the failed presentation each leave one new load pending, which
// the next step completes.
TEST_F(AdsControllerTest, AppOpenLifecycleLogsAndReloadsAndNeverShowsTwice) {
    LogRecorder log;
    auto* c = MakeController();
    c->ShowAdIfAvailable();
    EXPECT_TRUE(ads->shown.empty()) << "none loaded";
    c->LoadAd();
    ads->CompleteLoad(AdKind::AppOpen);
    // The pinned clock lets the stored load time be compared exactly.
    EXPECT_EQ(c->loadTime, kUtcStart);
    c->ShowAdIfAvailable();
    ads->Present();
    EXPECT_TRUE(c->isShowingAd);
    // A return from pause shows a loaded advert by itself, so it must be held back while one is
    // already on screen.
    engine->SetApplicationPaused(true);
    engine->SetApplicationPaused(false);
    EXPECT_EQ(ads->shown.size(), 1u) << "resuming while it is on screen shows no second one";
    ads->Impression();
    ads->Paid({"USD", 42});
    ads->Close(true);
    EXPECT_FALSE(c->isShowingAd);
    EXPECT_FALSE(c->appOpenAd);
    EXPECT_EQ(ads->PendingLoads(AdKind::AppOpen), 1) << "a dismissed advert is replaced";
    for (const char* text : {"Displayed app open ad", "Recorded ad impression", "Received paid event. (currency: USD, value: 42",
                             "Closed app open ad"})
        EXPECT_TRUE(log.Contains(text)) << text;

    // Answers the load that the dismissal started; LoadAd is not called again.
    ads->CompleteLoad(AdKind::AppOpen);
    c->ShowAdIfAvailable();
    ads->FailToPresent({7, "Screen busy."});
    EXPECT_TRUE(log.Contains("Failed to present the ad (reason: Screen busy.)"));
    EXPECT_FALSE(c->appOpenAd);
    EXPECT_EQ(ads->PendingLoads(AdKind::AppOpen), 1);
    ads->failure = {2, "Offline."};
    ads->CompleteLoad(AdKind::AppOpen, false);
    EXPECT_TRUE(log.Contains("Failed to load the ad. (reason: Offline.)"));
}

// Unlike Singleton<T>, Instance() here makes a controller when there is none, and a newer
// controller replaces the registered one instead of removing itself.
TEST_F(AdsControllerTest, InstanceIsTheSceneControllerOrOneMadeOnDemand) {
    AdsController* made = AdsController::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AdsController::Instance(), made);
    auto* scene = GameObject::Create("SceneAds")->AddComponent<AdsController>();
    EXPECT_EQ(AdsController::Instance(), scene) << "the loaded scene's controller takes the slot";
    DestroyImmediate(&scene->gameObject());
    // The registered controller is gone, and the caller must still get a usable one. Which one it
    // is stays open.
    EXPECT_NE(AdsController::Instance(), nullptr);
}

// Both controllers exist before the first frame and the later one holds the Instance() slot. Two
// loads in place of four show that the earlier one stays idle.
TEST_F(AdsControllerTest, OnlyTheRunningControllerOfASceneLoadsAndShows) {
    GameObject::Create("First")->AddComponent<AdsController>();
    auto* second = GameObject::Create("Second")->AddComponent<AdsController>();
    Frame();
    EXPECT_EQ(AdsController::Instance(), second);
    EXPECT_EQ(LoadKinds(), (std::vector<AdKind>{AdKind::Interstitial, AdKind::Rewarded}));
    ads->CompleteLoad(AdKind::Interstitial);
    AdsController::adcounter = 1;
    Frame();
    EXPECT_EQ(ads->shown, std::vector<AdKind>{AdKind::Interstitial});
    // Two loads from the first frame plus one successor; a second active controller would raise
    // the count.
    EXPECT_EQ(LoadKinds().size(), 3u) << "one successor, from the running controller";
}

TEST_F(AdsControllerTest, LoadsOfAGoneControllerCompleteForNobody) {
    LogRecorder log;
    MakeController();
    DestroyImmediate(GameObject::Find("Ads"));
    // The service still has these loads pending and completes them after their controller was
    // destroyed, so the completion must not reach into the dead object.
    EXPECT_TRUE(ads->CompleteLoad(AdKind::Rewarded));
    EXPECT_TRUE(ads->CompleteLoad(AdKind::Interstitial));
    EXPECT_FALSE(log.Contains("Rewarded Interstitial ad loaded."));
    // With no controller left to poll, the request cannot bring up an advert either.
    AdsController::adcounter = 1;
    Frame();
    EXPECT_TRUE(ads->shown.empty());
}

TEST_F(AdsControllerTest, ButtonsRaiseTheirRequests) {
    auto* c = MakeController();
    struct Op { const char* name; int value; };
    // Operations are found by their text, so these spellings have to stay exactly as they are.
    for (Op op : {Op{"Call_Interstiial", 1}, Op{"Call_Rewarded_Interstiial", 2}, Op{"ShowInterstitialAd", 1}}) {
        // Cleared before each call, so a value left by the previous operation cannot pass for this
        // one's.
        AdsController::adcounter = 0;
        EXPECT_TRUE(c->CallOperation(op.name)) << op.name;
        EXPECT_EQ(AdsController::adcounter, op.value) << op.name;
    }
}

TEST_F(AdsControllerTest, WithoutAServiceNothingLoadsAndRequestsWait) {
    // SetUp has installed a service, so it is taken away before the controller's first frame could
    // use it.
    AdService::Install(nullptr);
    auto* c = MakeController();
    c->LoadAd();
    AdsController::adcounter = 1;
    Frame();
    // The slot stays empty instead of holding an advert that has not loaded, so the poll has to
    // cope with null here.
    EXPECT_FALSE(c->interstitial);
    EXPECT_EQ(AdsController::adcounter, 1);
}

} // namespace
} // namespace tg
