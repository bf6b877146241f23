// A car stopped on the racing line of samples/circuit_race: the race drivers see it with their
// probes, slow for it and pass it within the overtaking zones, lap after lap, without striking it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ai/AIPath.h"
#include "ai/RaceAIControl.h"
#include "engine/core/Transform.h"
#include "vehicle/CarController.h"
#include "DriverScene.h"

using namespace tg;
using tg::testing_ai::DriverScene;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kLaps = 1;  // the sanitizer build runs ten times slower: one lap, eight passes per place
#else
constexpr int kLaps = 10;
#endif

struct Place {
    const char* where;
    float along;  // m after the start line
    int laps;     // the leader's laps to race; 0: kLaps
};

class StoppedCar : public ::testing::TestWithParam<Place> {};

TEST_P(StoppedCar, IsNeverStruckAbove10KmhInTenLaps) {
#if defined(__SANITIZE_ADDRESS__)
    // The rows that pin a place of an early strike are the drivers' behaviour, not new code paths.
    if (GetParam().laps > 0) GTEST_SKIP() << "the sanitizer build runs the two straights only";
#endif
    const int laps = GetParam().laps > 0 ? std::min(GetParam().laps, kLaps) : kLaps;
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/circuit_race"));
    // The scene's parked player car is stood on the path, facing along it, and left there.
    GameObject* stopped = GameObject::Find("PlayerCar");
    ASSERT_NE(stopped, nullptr);
    auto* car = stopped->GetComponent<CarController>();
    AIPath* path = AIPath::FirstPath();
    ASSERT_TRUE(car && path);
    const RoutePoint p = path->GetRoutePoint(GetParam().along);
    stopped->transform().SetPositionAndRotation(p.Position + Vector3(0, 0.4f, 0),
                                                Quaternion::LookRotation(p.Direction, Vector3::Up()));
    float clock = 0, hardest = 0, when = 0;
    std::string by;
    car->CollisionAction.Subscribe(&hardest, [&](VehicleController*, const Collision& c) {
        if (!c.gameObject) return;
        const Transform* root = &c.gameObject->transform();
        while (root->parent()) root = root->parent();
        if (!root->gameObject().GetComponent<RaceAIControl>()) return;
        const float s = c.relativeVelocity.Magnitude() * 3.6f;
        if (s > hardest) hardest = s, when = clock, by = root->gameObject().Name();
    });
    world.Step();
    auto drivers = DriverScene::Drivers<RaceAIControl>();
    ASSERT_EQ(drivers.size(), 8u);
    auto leaderLaps = [&] {
        int most = 0;
        for (auto* d : drivers) most = std::max(most, d->Stats().Laps);
        return most;
    };
    // A clean lap takes about 75 s; the bound only stops a stalled race.
    while (clock < 130.0f * laps && leaderLaps() < laps) {
        world.Run(1.0f);
        clock += 1.0f;
    }
    int resets = 0;
    for (auto* d : drivers) resets += d->Stats().Resets;
    EXPECT_GE(leaderLaps(), laps);
    EXPECT_LE(hardest, 10.0f) << "struck by " << by << " at " << when << " s";
    EXPECT_EQ(resets, 0);
    std::printf("%s (%.0f m): hardest strike %.1f km/h, leader %d laps in %.0f s\n", GetParam().where,
                GetParam().along, hardest, leaderLaps(), clock);
}

// The two straights for ten laps; and places where drivers that lose sight of the car while
// moving aside for it used to strike it early in the race (at 33 s and 88 s).
INSTANTIATE_TEST_SUITE_P(CircuitRace, StoppedCar,
                         ::testing::Values(Place{"StartStraight", 200.0f, 0}, Place{"BackStraight", 1100.0f, 0},
                                           Place{"StartStraightFurtherOn", 205.0f, 2}, Place{"At550m", 550.0f, 1}),
                         [](const auto& info) { return std::string(info.param.where); });

} // namespace
