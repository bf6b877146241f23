// The race driver on a motorbike: the road bike takes the front of the grid of
// samples/circuit_race, alone on the track, and rides three laps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ai/RaceAIControl.h"
#include "engine/core/Transform.h"
#include "vehicle/BikeController.h"
#include "DriverScene.h"

using namespace tg;
using tg::testing_ai::DriverScene;

namespace {

TEST(BikeRace, TheRaceDriverRidesTheRoadBikeThreeLapsWithinFiveMinutes) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/circuit_race"));
    // The grid's cars make way; the bike takes pole with the same driver settings.
    GameObject* pole = GameObject::Find("Race_0");
    ASSERT_NE(pole, nullptr);
    RaceAIControl* template_driver = pole->GetComponent<RaceAIControl>();
    ASSERT_NE(template_driver, nullptr);
    for (int k = 0; k < 8; ++k)
        if (GameObject* car = GameObject::Find("Race_" + std::to_string(k))) car->SetActive(false);
    GameObject* tpl = Resources::LoadTemplate("bikes/road_bike");
    ASSERT_NE(tpl, nullptr);
    GameObject* go = Instantiate(*tpl, pole->transform().position(), pole->transform().rotation());
    ASSERT_NE(go, nullptr);
    go->SetName("Race_Bike");
    BikeController* bike = go->GetComponent<BikeController>();
    ASSERT_NE(bike, nullptr);
    RaceAIControl* driver = go->AddComponent<RaceAIControl>();
    driver->AIPath = template_driver->AIPath;
    driver->AIConfigAsset = template_driver->AIConfigAsset;
    int crashes = 0;
    bike->OnCrashAction.Subscribe(&crashes, [&] { ++crashes; });

    float t = 0;
    while (t < 300.0f && driver->Stats().Laps < 3) {
        world.Run(5.0f);
        t += 5.0f;
    }
    const AIDriverStats& s = driver->Stats();
    std::printf("[RoadBike] race driver: %d laps in %.0f s, best lap %.1f s, resets %d, crashes %d, reversals %d, "
                "max off the path %.1f m\n",
                s.Laps, t, s.BestLapSeconds, s.Resets, crashes, s.Reversals, s.MaxOffPathMeters);
    EXPECT_GE(s.Laps, 3) << "at " << s.ProgressMeters << " m";
    EXPECT_LT(static_cast<float>(s.Resets), static_cast<float>(std::max(s.Laps, 1)));
    EXPECT_LE(s.LongestOffPathSeconds, 5.0f);
    bike->OnCrashAction.Unsubscribe(&crashes);
}

} // namespace
