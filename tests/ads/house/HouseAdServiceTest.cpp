// The house adverts with the scene's advert controller: when they appear, what they stop, how
// they close, and what they answer when they cannot fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsController.h"
#include "ads/house/HouseAdPanel.h"
#include "ads/house/HouseAdService.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "flow/MenuNavigator.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

// Runs the actual house service together with a scene controller. Preferences live in memory and
// the connection state is forced, so results depend neither on saved progress nor on the machine's
// network. Tests adjust config first and then call Start, which builds the service from it.
class HouseAds : public testing::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        Prefs::UseMemory();
        Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
        AdsController::adcounter = 0;
        // The list of shown adverts is shared by the whole program and would carry over from an
        // earlier test.
        AdService::ClearShown();
        // Loads take half a second, so the Run(1.0f) used throughout is long enough to finish one.
        config.interstitial.loadLatency = 0.5f;
        config.rewarded.loadLatency = 0.5f;
        config.appOpen.loadLatency = 0.5f;
        // The rewarded length is set here, while the interstitial's wait keeps its default of 3 s;
        // the durations in the tests rest on both.
        config.rewardedLength = 2.0f;
    }
    void TearDown() override {
        // The fixture's own reference goes first, so that uninstalling can release the last one
        // while the engine world still stands.
        service.reset();
        AdService::Install(nullptr);
        EngineWorld::TearDown();
        Application::SetReachabilityOverride(Application::ReachabilityOverride::None);
        // An advert pauses all sound, and a test may end with one still up.
        AudioListener::SetPause(false);
        AdsController::adcounter = 0;
        Prefs::UseMemory();
    }
    // The service installed and a scene controller past its first frame.
    void Start(bool unattended) {
        service = std::make_shared<HouseAdService>(config);
        service->unattended = unattended;
        AdService::Install(service);
        controller = GameObject::Create("Ads")->AddComponent<AdsController>();
        Frame();
    }
    // Runs one frame with the given keys down, then releases them in an input step without an
    // engine frame. The next call therefore starts with the keys up, and the same key can count as
    // a new press.
    void Frame(std::initializer_list<KeyCode> keys = {}) {
        Input::BeginFrame();
        for (KeyCode k : keys) Key(k, true);
        Input::EndFrame(kDt);
        engine->Frame(kDt);
        if (keys.size() == 0) return;
        Input::BeginFrame();
        for (KeyCode k : keys) Key(k, false);
        Input::EndFrame(kDt);
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame: Run(2.9f) is 174 frames, where plain truncation
        // could drop to 173 through float error.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) Frame();
    }
    // Must be called between Input::BeginFrame and Input::EndFrame, as Frame does.
    static void Key(KeyCode k, bool down) {
        InputEvent e;
        e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = k;
        Input::Apply(e);
    }
    // Null before Start as well as while no advert is up, so tests use it to ask whether one is on
    // screen.
    HouseAdPanel* Panel() const { return service ? service->Panel() : nullptr; }

    static constexpr float kDt = 1.0f / 60.0f;
    HouseAdConfig config;
    std::shared_ptr<HouseAdService> service;
    AdsController* controller = nullptr;
};

TEST_F(HouseAds, AtFullFillAdvertsAppearExactlyWhenAskedAndStopTheGameWhileUp) {
    Start(/*unattended=*/true);
    Run(1.0f);
    EXPECT_EQ(Panel(), nullptr) << "loaded adverts wait for a request";
    ASSERT_TRUE(controller->interstitial && controller->interstitial->IsLoaded());

    struct Ask { int request; AdKind kind; float closesAfter; };
    // 3 s is the default interstitial wait and 2 s the rewarded length from SetUp. Nobody presses
    // anything: the unattended service closes the panel itself at that time.
    for (Ask ask : {Ask{1, AdKind::Interstitial, 3.0f}, Ask{2, AdKind::Rewarded, 2.0f}, Ask{1, AdKind::Interstitial, 3.0f}}) {
        Run(1.0f);   // the successor of the last one has loaded by now
        // The list grows with each round, so the check below compares against its size before the
        // request.
        const size_t before = AdService::Shown().size();
        const float gameTime = Time::time();
        AdsController::adcounter = ask.request;
        Frame();
        ASSERT_NE(Panel(), nullptr) << "the frame of the request";
        EXPECT_EQ(Panel()->kind(), ask.kind);
        EXPECT_EQ(AdsController::adcounter, 0);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(AudioListener::pause());
        // The two runs bracket the closing moment. For an interstitial the panel is still up after
        // 2.9 s and gone after 3.1 s. Time scale is 0 meanwhile, so the advert cannot be counting
        // in game time.
        Run(ask.closesAfter - 0.1f);
        EXPECT_NE(Panel(), nullptr) << "still up just before it may close";
        EXPECT_NEAR(Time::time(), gameTime + kDt, 1e-4) << "game time stood still since the request frame";
        Run(0.2f);
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(AudioListener::pause());
        ASSERT_EQ(AdService::Shown().size(), before + 1);
        EXPECT_EQ(AdService::Shown().back().kind, ask.kind);
        EXPECT_TRUE(AdService::Shown().back().watchedToEnd);
        // Closing happens on whole frames, hence the tolerance of two of them.
        EXPECT_NEAR(AdService::Shown().back().onScreenSeconds, ask.closesAfter, 2 * kDt);
    }
}

// Loads that cannot bring an advert: the request waits, no panel ever shows, play goes on.
struct NoAdvert {
    const char* name;
    float fill;
    bool offline;
    std::string unit;        // the interstitial unit the service serves ("" = the settings' own)
    // Cause expected in the rewarded log line. For the interstitial just the fixed text before the
    // cause is checked.
    const char* logged;
};

class HouseAdsWithoutFill : public HouseAds, public ::testing::WithParamInterface<NoAdvert> {};

TEST_P(HouseAdsWithoutFill, NothingShowsAndPlayGoesOn) {
    const NoAdvert& c = GetParam();
    config.interstitial.fillRate = config.rewarded.fillRate = c.fill;
    // Both kinds get the other unit. The controller goes on asking for the ids from its settings,
    // so the service sees units it does not serve.
    if (!c.unit.empty()) config.interstitial.unit = config.rewarded.unit = c.unit;
    // Set before Start, so the very first loads already meet the missing connection.
    if (c.offline) Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    LogRecorder log;
    Start(true);
    AdsController::adcounter = 1;
    Run(2.0f);
    // Overwrites the waiting interstitial request, so that both kinds are asked for after their
    // loads have failed.
    AdsController::adcounter = 2;
    const float before = Time::time();
    Run(2.0f);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_TRUE(AdService::Shown().empty());
    EXPECT_EQ(AdsController::adcounter, 2) << "the request stays pending";
    // A stopped clock would give a difference near 0, so this also catches a game frozen without a
    // visible panel.
    EXPECT_NEAR(Time::time() - before, 2.0f, 0.05f) << "game time runs on";
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(log.Contains("HandleFailedToReceiveAd event received with message: "));
    EXPECT_TRUE(log.Contains(std::string("Rewarded Interstitial ad load failed with error: ") + c.logged));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HouseAdsWithoutFill,
    ::testing::Values(NoAdvert{"no_fill", 0.0f, false, "", "No fill."},
                      NoAdvert{"offline", 1.0f, true, "", "Network error: no internet connection."},
                      NoAdvert{"unit_not_served", 1.0f, false, "house/other", "Invalid request: the ad unit is not served."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HouseAds, ConnectionLostDuringALoadFailsIt) {
    Start(true);
    // The loads were asked for in Start and still have most of their 0.5 s to go. That they fail
    // shows the connection is judged when a load ends and not just when it begins.
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    LogRecorder log;
    Run(1.0f);
    EXPECT_FALSE(controller->interstitial->IsLoaded());
    EXPECT_FALSE(controller->rewardedInterstitialAd);
    EXPECT_TRUE(log.Contains("Rewarded Interstitial ad load failed with error: Network error: no internet connection."));
}

// Two rounds with the same service: the first leaves after 1 s of the 2 s advert, the second stays
// for 2.1 s.
TEST_F(HouseAds, RewardedClosedEarlyGrantsNothingAndWatchedThroughGrants) {
    Start(/*unattended=*/false);
    Run(1.0f);
    for (bool watch : {false, true}) {
        // A new recorder for each round, so lines from the first cannot satisfy the checks of the
        // second.
        LogRecorder log;
        AdsController::adcounter = 2;
        Frame();
        ASSERT_NE(Panel(), nullptr);
        EXPECT_EQ(Panel()->buttonLabel(), "Skip");
        // 2.1 s is past the 2 s length, which turns the button from "Skip" to "Close"; 1 s is not.
        Run(watch ? 2.1f : 1.0f);
        if (watch) {
            EXPECT_EQ(Panel()->buttonLabel(), "Close");
        }
        Panel()->closeButton()->Click();
        Run(0.6f);   // the events arrive at the next poll; the successor loads meanwhile
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_TRUE(log.Contains("Rewarded Interstitial ad dismissed."));
        EXPECT_EQ(log.Contains("Rewarded Interstitial ad Rewarded : 500"), watch);
        EXPECT_EQ(AdService::Shown().back().watchedToEnd, watch);
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

// Each way of closing gets its own round, and in each one the early attempts must fail first. The
// menu navigators are watched alongside, because the keys that close the advert must not also work
// the menu beneath it.
TEST_F(HouseAds, InterstitialClosesOnlyAfterItsWaitByPointerKeysOrPad) {
    GameObject* menu = GameObject::Create("MenuNav");
    auto* sceneNav = menu->AddComponent<MenuNavigator>();
    Start(false);
    Run(1.0f);
    struct Way { const char* name; KeyCode key; };
    for (Way way : {Way{"return", KeyCode::Return}, Way{"escape", KeyCode::Escape}, Way{"click", KeyCode::None}}) {
        AdsController::adcounter = 1;
        Frame();
        HouseAdPanel* panel = Panel();
        ASSERT_NE(panel, nullptr) << way.name;
        EXPECT_FALSE(sceneNav->enabled()) << "the scene's menu keys are off while the advert is up";
        // Made while the advert is already up, so switching off the navigators once at the start
        // would miss it.
        auto* lateNav = GameObject::Create("LateNav")->AddComponent<MenuNavigator>();   // a scene loaded under it
        Frame();
        EXPECT_FALSE(lateNav->enabled());
        // A few frames have passed and slightly less than 3 s remain; the label must still say 3
        // and not 2.
        EXPECT_EQ(panel->buttonLabel(), "Close in 3") << way.name;
        EXPECT_FALSE(panel->closeButton()->IsInteractable());
        Frame({KeyCode::Return});
        Frame({KeyCode::Escape});
        // A direct call is refused during the wait too, not just the keys and the button.
        panel->Close();
        // With the three single frames before it, this comes to about 2.55 s since the request,
        // and the 0.6 s that follow bring it to about 3.15 s, past the wait.
        Run(2.5f);
        EXPECT_EQ(Panel(), panel) << way.name << ": nothing closes it before 3 s";
        Run(0.6f);
        EXPECT_EQ(panel->buttonLabel(), "Close");
        // KeyCode::None marks the pointer round, which clicks the button instead of pressing a
        // key.
        if (way.key != KeyCode::None) Frame({way.key});
        else panel->closeButton()->Click();
        // The close takes effect at the service's next poll, so one more frame is needed before
        // the panel is gone.
        Frame();
        EXPECT_EQ(Panel(), nullptr) << way.name;
        EXPECT_TRUE(sceneNav->enabled()) << way.name;
        EXPECT_TRUE(lateNav->enabled()) << way.name;
        // Gives the successor time to load for the next round.
        Run(1.0f);
    }
}

TEST_F(HouseAds, ThePreviousTimeScaleAndSoundPauseComeBack) {
    Start(true);
    Run(1.0f);
    struct Before { float scale; bool soundPaused; };
    // The second case starts with the game already frozen and silent. An advert that simply set
    // scale 1 and sound on when it closed would wake a paused game.
    for (Before b : {Before{0.5f, false}, Before{0.0f, true}, Before{1.0f, false}}) {
        Run(1.0f);
        Time::SetTimeScale(b.scale);
        AudioListener::SetPause(b.soundPaused);
        AdsController::adcounter = 1;
        // Frames go on at time scale 0, so the request is still picked up in a frozen game.
        Frame();
        ASSERT_NE(Panel(), nullptr);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        Run(3.2f);
        EXPECT_EQ(Panel(), nullptr);
        EXPECT_EQ(Time::timeScale(), b.scale);
        EXPECT_EQ(AudioListener::pause(), b.soundPaused);
        // Puts back the normal state, so the next round's wait does not run in a frozen game.
        Time::SetTimeScale(1);
        AudioListener::SetPause(false);
    }
}

TEST_F(HouseAds, AdvertsAskedForWhileOneIsUpFollowItInOrder) {
    Start(true);
    Run(1.0f);
    AdsController::adcounter = 1;
    Frame();
    // The controller hands its loaded rewarded advert over and clears the request, although the
    // interstitial is still up. From then on the waiting is done by the service.
    AdsController::adcounter = 2;
    Frame();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->kind(), AdKind::Interstitial);
    EXPECT_EQ(AdsController::adcounter, 0) << "the rewarded one was handed to the service";
    // Past the interstitial's 3 s: the rewarded advert is now up without a further request. Its 2
    // s then end within the following 2.2 s.
    Run(3.2f);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->kind(), AdKind::Rewarded);
    Run(2.2f);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(AdService::Shown().size(), 2u);
    // The second advert must not take the 0 set by the first for the game's own time scale, or
    // play would stay frozen here.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(HouseAds, AppOpenShowsOnReturnToTheForegroundAndClosesAtOnce) {
    LogRecorder log;
    Start(false);
    // The controller's first frame does not load an app-open advert, so the test asks for one.
    controller->LoadAd();
    Run(1.0f);
    ASSERT_TRUE(controller->IsAdAvailable());
    engine->SetApplicationPaused(true);
    EXPECT_EQ(Panel(), nullptr);
    engine->SetApplicationPaused(false);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->kind(), AdKind::AppOpen);
    EXPECT_EQ(Panel()->buttonLabel(), "Continue");
    // The presented event arrives with the next poll, so the flag is read after one more frame.
    Frame();
    EXPECT_TRUE(controller->isShowingAd);
    // There is no wait for this kind: Return closes it although the service is not unattended and
    // barely a frame has passed.
    Frame({KeyCode::Return});
    Frame();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_FALSE(controller->isShowingAd);
    for (const char* text : {"Displayed app open ad", "Recorded ad impression", "Closed app open ad"})
        EXPECT_TRUE(log.Contains(text)) << text;
    Run(1.0f);
    EXPECT_TRUE(controller->IsAdAvailable()) << "a new one loaded after the dismissal";
}

TEST_F(HouseAds, AdvertsShowTheVehiclesNotOwnedYet) {
    Start(true);
    Run(1.0f);
    AdsController::adcounter = 1;
    Frame();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->headline(), "The Coupe") << "vehicle 0 is owned from the start; vehicle 1 is the first to want";
    EXPECT_EQ(AdService::Shown().back().subject, "Coupe");
    const std::string json = AdService::ShownJson();
    EXPECT_NE(json.find("\"kind\": \"interstitial\", \"subject\": \"Coupe\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"on_screen_s\": null"), std::string::npos) << "still up: " << json;

    // Every vehicle owned: the levels not yet open (2 to 10 on a fresh start), in turn.
    for (int v = 0; v < 8; ++v) Prefs::SetInt("PrchasedVehicle" + std::to_string(v), 1);
    std::vector<std::string> seen;
    // Nine calls for the nine levels 2 to 10: each must come up once before any repeats.
    for (int i = 0; i < 9; ++i) seen.push_back(service->NextCreative().headline);
    // Sorted because the level the rotation starts with is not part of the check. Shorter names go
    // first, since plain text order would put "Level 10" before "Level 2".
    std::sort(seen.begin(), seen.end(), [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    EXPECT_EQ(seen, (std::vector<std::string>{"Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7", "Level 8",
                                              "Level 9", "Level 10"}));
}

// content/ads.json: what it may hold.
struct ConfigCase {
    const char* name;
    const char* text;
    // Otherwise a piece of text that must occur somewhere in the reported errors.
    const char* error;   // nullptr: accepted
};

class HouseAdConfigFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(HouseAdConfigFile, ReadsOrNamesTheProblem) {
    HouseAdConfig c;
    std::vector<std::string> errors;
    const bool ok = HouseAdConfig::Parse(GetParam().text, c, errors);
    if (!GetParam().error) {
        EXPECT_TRUE(ok);
        // The text after the check is evaluated on failure alone, so front() is not called on an
        // empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        return;
    }
    EXPECT_FALSE(ok);
    // Joined into one text, so the expected piece may come from any of the errors and others may
    // stand beside it.
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find(GetParam().error), std::string::npos) << all;
}

// Errors name the place as a path, such as /rewarded/fill_rate. Keys that begin with an underscore
// pass as comments, at the top and inside a section; other unknown keys are refused, so a misspelt
// setting cannot go unnoticed. The last two rows need whole and non-negative numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HouseAdConfigFile,
    ::testing::Values(
        ConfigCase{"empty_object_keeps_defaults", "{}", nullptr},
        ConfigCase{"comments_pass", R"({"_comment": "x", "interstitial": {"_why": 1, "fill_rate": 0.5}})", nullptr},
        ConfigCase{"not_json", "{", "not valid JSON"},
        ConfigCase{"fill_above_one", R"({"rewarded": {"fill_rate": 1.5}})", "/rewarded/fill_rate: expected a number from 0 to 1"},
        ConfigCase{"negative_latency", R"({"app_open": {"load_latency_s": -1}})", "/app_open/load_latency_s"},
        ConfigCase{"latency_as_text", R"({"interstitial": {"load_latency_s": "1"}})", "/interstitial/load_latency_s"},
        ConfigCase{"unknown_key", R"({"interstitial": {"fill": 1}})", "/interstitial/fill: unknown key"},
        ConfigCase{"length_on_interstitial", R"({"interstitial": {"length_s": 4}})", "/interstitial/length_s: unknown key"},
        ConfigCase{"empty_unit", R"({"rewarded": {"unit": ""}})", "/rewarded/unit"},
        ConfigCase{"code_not_whole", R"({"failures": {"no_fill": {"code": 1.5}}})", "/failures/no_fill/code"},
        ConfigCase{"negative_seed", R"({"seed": -3})", "/seed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the file from the source tree, so an edit that breaks it fails here. Two of its values are
// pinned as well: the 3 s wait of the interstitial and its fill rate of 1.
TEST(HouseAdConfigShipped, TheShippedFileReadsAndMatchesTheUnitSettings) {
    HouseAdConfig c;
    std::vector<std::string> errors;
    ASSERT_TRUE(HouseAdConfig::Load(TG_SOURCE_DIR "/content", c, errors)) << errors.front();
    EXPECT_EQ(c.interstitialCloseAfter, 3.0f);
    EXPECT_EQ(c.interstitial.fillRate, 1.0f);
}

} // namespace
} // namespace tg
