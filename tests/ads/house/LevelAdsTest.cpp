// The house adverts in a level played through (samples/gate): the finish asks for an interstitial
// 1 s after the car reaches the gate, and it appears by the next frame at full fill; with no fill
// or no connection nothing appears and the finish sequence runs on untouched.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/house/HouseAdPanel.h"
#include "ads/house/HouseAdService.h"
#include "engine/core/Time.h"
#include "flow/LevelFlowWorld.h"

namespace tg::testing {
namespace {

struct Fill {
    const char* name;
    float fillRate;
    bool offline;
    bool advertShown;
};

class LevelAds : public LevelFlowWorld, public ::testing::WithParamInterface<Fill> {
protected:
    void TearDown() override {
        AdService::Install(nullptr);
        AdService::ClearShown();
        Application::SetReachabilityOverride(Application::ReachabilityOverride::None);
        LevelFlowWorld::TearDown();
    }
};

TEST_P(LevelAds, TheFinishAdvertComesAtItsMomentOrNotAtAll) {
    const Fill& f = GetParam();
    Application::SetReachabilityOverride(f.offline ? Application::ReachabilityOverride::Offline
                                                   : Application::ReachabilityOverride::Online);
    HouseAdConfig config;
    config.interstitial.fillRate = config.rewarded.fillRate = f.fillRate;
    auto service = std::make_shared<HouseAdService>(config);
    service->unattended = true;
    AdService::ClearShown();
    AdService::Install(service);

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
    EXPECT_EQ(AdService::Shown()[0].scene, 11);
}

INSTANTIATE_TEST_SUITE_P(Fills, LevelAds,
                         ::testing::Values(Fill{"full_fill", 1.0f, false, true}, Fill{"no_fill", 0.0f, false, false},
                                           Fill{"offline", 1.0f, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tg::testing
