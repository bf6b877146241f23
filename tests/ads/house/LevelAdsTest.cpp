// The house adverts in a level played through (samples/gate): the finish asks for an interstitial
// 1 s after the car reaches the gate, and it appears by the next frame at full fill; with no fill
// nothing appears and the finish sequence runs on untouched; without a connection no advert loads
// and only the level's no-connection panel holds the game, and a request made then is served by
// the scene the retry loads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/house/HouseAdPanel.h"
#include "ads/house/HouseAdService.h"
#include "engine/core/Time.h"
#include "flow/Check_Internet.h"
#include "flow/LevelFlowWorld.h"

namespace tg::testing {
namespace {

struct Fill {
    const char* name;
    float fillRate;
    bool advertShown;
};

class LevelAds : public LevelFlowWorld {
protected:
    void TearDown() override {
        service.reset();
        AdService::Install(nullptr);
        AdService::ClearShown();
        LevelFlowWorld::TearDown();
    }
    void Install(float fillRate) {
        HouseAdConfig config;
        config.interstitial.fillRate = config.rewarded.fillRate = fillRate;
        service = std::make_shared<HouseAdService>(config);
        service->unattended = true;
        AdService::ClearShown();
        AdService::Install(service);
    }
    std::shared_ptr<HouseAdService> service;
};

class LevelAdsByFill : public LevelAds, public ::testing::WithParamInterface<Fill> {};

TEST_P(LevelAdsByFill, TheFinishAdvertComesAtItsMomentOrNotAtAll) {
    const Fill& f = GetParam();
    Install(f.fillRate);

    PlaceCar(0, 270);
    drive.acceleration = 1;
    engine->Frame(0.02f);
    On_trigger_collision* gate = Gate();
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gate->Finished(); }, 8)) << "the car never reached the gate";
    const double finishedAt = Time::Internal_TimeD();
    EXPECT_EQ(service->Panel(), nullptr) << "nothing before the request";

    // Frame by frame until the request is made (1 s after the finish).
    ASSERT_TRUE(RunUntil([&] { return AdsController::adcounter != 0 || service->Panel(); }, 2));
    double askedAt = Time::Internal_TimeD();
    EXPECT_NEAR(askedAt - finishedAt, 1.0, 0.05);
    if (!f.advertShown) {
        EXPECT_EQ(service->Panel(), nullptr);
        EXPECT_EQ(AdsController::adcounter, 1) << "the request waits for an advert that never comes";
        ASSERT_TRUE(RunUntil([&] { return Shown("FlowUI/Complete_Panel"); }, 1)) << "the finish goes on";
        EXPECT_NEAR(Time::Internal_TimeD() - finishedAt, 1.5, 0.05);
        EXPECT_TRUE(AdService::Shown().empty());
        return;
    }
    // The gate asks after the controller's update of that frame: the advert is up by the next.
    if (!service->Panel()) engine->Frame(0.02f);
    ASSERT_NE(service->Panel(), nullptr) << "shown by the frame after the request";
    askedAt = Time::Internal_TimeD();
    EXPECT_EQ(AdsController::adcounter, 0);
    Run(2.9f);
    EXPECT_NE(service->Panel(), nullptr);
    EXPECT_FALSE(Shown("FlowUI/Complete_Panel")) << "the finish waits while the advert is up";
    EXPECT_NEAR(Time::Internal_TimeD(), askedAt, 1e-6) << "game time stands still";
    ASSERT_TRUE(RunUntil([&] { return !service->Panel(); }, 0.3f));
    ASSERT_TRUE(RunUntil([&] { return Shown("FlowUI/Complete_Panel"); }, 1)) << "the finish goes on";
    EXPECT_NEAR(Time::Internal_TimeD() - finishedAt, 1.5, 0.05) << "from where it stopped";
    ASSERT_EQ(AdService::Shown().size(), 1u);
    EXPECT_EQ(AdService::Shown()[0].kind, AdKind::Interstitial);
    EXPECT_EQ(AdService::Shown()[0].scene, SceneManager::GetActiveScene()->buildIndex());
}

INSTANTIATE_TEST_SUITE_P(Fills, LevelAdsByFill,
                         ::testing::Values(Fill{"full_fill", 1.0f, true}, Fill{"no_fill", 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelAds, OfflineNothingLoadsAndTheRetrysSceneServesTheWaitingRequest) {
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    Install(1.0f);
    Run(2.0f);
    AdsController::adcounter = 1;
    Run(2.0f);
    EXPECT_EQ(service->Panel(), nullptr);
    EXPECT_TRUE(AdService::Shown().empty());
    EXPECT_EQ(AdsController::adcounter, 1);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the no-connection panel holds the level, not an advert";

    Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
    Obj("FlowUI")->GetComponent<Check_Internet>()->Try_Again();
    ASSERT_TRUE(RunUntil([&] { return service->Panel() != nullptr; }, 2)) << "the reloaded level's controller serves it";
    EXPECT_EQ(AdService::Shown().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return !service->Panel(); }, 3.2f));
    EXPECT_EQ(Time::timeScale(), 1.0f) << "play goes on";
}

TEST_F(LevelAds, AConnectionLostUnderAnAdvertLeavesTheLevelStill) {
    Install(1.0f);
    Run(1.5f);
    AdsController::adcounter = 1;
    ASSERT_TRUE(RunUntil([&] { return service->Panel() != nullptr; }, 0.1f));
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    ASSERT_TRUE(RunUntil([&] { return !service->Panel(); }, 3.2f));
    Run(0.5f);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "behind the no-connection panel";
    EXPECT_TRUE(Obj("FlowUI")->GetComponent<Check_Internet>()->Internet_connection_Panel->activeSelf());
}

// The game controller's debug keys change the game's speed, but never under an advert: it holds
// the game still until it closes, and gives back the speed it found.
TEST_F(LevelAds, TheTimeScaleKeysLeaveTheGameStillUnderAnAdvert) {
    Install(1.0f);
    Run(1.5f);
    AdsController::adcounter = 1;
    ASSERT_TRUE(RunUntil([&] { return service->Panel() != nullptr; }, 0.1f));
    const double heldAt = Time::Internal_TimeD();
    for (KeyCode key : {KeyCode::KeypadPlus, KeyCode::KeypadMinus}) {
        PressKey(key);
        EXPECT_EQ(Time::timeScale(), 0.0f) << "after " << static_cast<int>(key);
    }
    Run(0.5f);
    EXPECT_EQ(Time::Internal_TimeD(), heldAt) << "game time stands still";
    ASSERT_TRUE(RunUntil([&] { return !service->Panel(); }, 3.2f));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    PressKey(KeyCode::KeypadPlus);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.1f) << "the keys work again once it has closed";
}

// The retry of the no-connection panel asks for an app-open advert; the scene it reloads keeps it
// for the player's return to the game.
TEST_F(LevelAds, TheRetryLoadsAnAppOpenAdvertForTheReturnToTheGame) {
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Offline);
    Load("samples/gate");
    Install(1.0f);
    Run(0.5f);
    Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
    Tap("FlowUI/Internet_connection_Panel/Retry");
    ASSERT_TRUE(RunUntil([] { return AdsController::Instance()->IsAdAvailable(); }, 1.5f))
        << "no app-open advert after the retry";
    EXPECT_EQ(service->Panel(), nullptr) << "it waits for the return to the foreground";
    engine->SetApplicationPaused(true);
    engine->SetApplicationPaused(false);
    ASSERT_NE(service->Panel(), nullptr);
    EXPECT_EQ(service->Panel()->kind(), AdKind::AppOpen);
}

} // namespace
} // namespace tg::testing
