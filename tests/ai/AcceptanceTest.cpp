// The sample driver scenes, driven to the end: the race drivers lap the circuit cleanly, the
// drift drivers slide through the hairpins, the chaser keeps up with its target and the street
// drivers get past the parked cars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ai/DriftAIControl.h"
#include "ai/PursuitAIControl.h"
#include "ai/RaceAIControl.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Asset.h"
#include "vehicle/CarController.h"
#include "vehicle/TrailerController.h"
#include "DriverScene.h"

using namespace tg;
using tg::testing_ai::DriverScene;

namespace {

// Plays whole sample scenes in simulated time and judges the drivers by their own counters and
// positions. Each test loads a scene, steps it once before collecting the drivers, then runs until
// the goal is met or a time limit passes, so a good run ends early. The checks come after the loop
// and name the driver that fell short. The printed figures are there for tuning and decide
// nothing.
TEST(CircuitRace, EightDriversFinishThreeLapsCleanlyWithinFiveMinutes) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/circuit_race"));
    world.Step();
    auto drivers = DriverScene::Drivers<RaceAIControl>();
    ASSERT_EQ(drivers.size(), 8u);
    float t = 0;
    auto allDone = [&] {
        for (auto* d : drivers)
            if (d->Stats().Laps < 3) return false;
        return true;
    };
    while (t < 300.0f && !allDone()) {
        world.Run(5.0f);
        t += 5.0f;
    }
    int resets = 0, laps = 0;
    for (auto* d : drivers) {
        const AIDriverStats& s = d->Stats();
        EXPECT_GE(s.Laps, 3) << d->gameObject().Name() << " at " << s.ProgressMeters << " m";
        EXPECT_LE(s.LongestOffPathSeconds, 5.0f) << d->gameObject().Name() << " max off " << s.MaxOffPathMeters << " m";
        resets += s.Resets;
        laps += s.Laps;
        std::printf("%s laps %d best %.1f s resets %d reversals %d max off %.1f m\n", d->gameObject().Name().c_str(),
                    s.Laps, s.BestLapSeconds, s.Resets, s.Reversals, s.MaxOffPathMeters);
    }
    ASSERT_GT(laps, 0);
    EXPECT_LT(static_cast<float>(resets) / static_cast<float>(laps), 1.0f);
    std::printf("all done after %.0f s of game time\n", t);
}

// One race driver alone on the circuit, its pickup towing the flatbed trailer: a whole lap with
// the trailer still hitched at the end.
TEST(CircuitRace, DriverTowingTheFlatbedCompletesALap) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/circuit_race"));
    world.Step();
    RaceAIControl* driver = nullptr;
    // Keeps the first driver whose car has a trailer hitch and removes the others, including later
    // ones with a hitch, so that no traffic disturbs the towing.
    for (RaceAIControl* d : DriverScene::Drivers<RaceAIControl>()) {
        CarController* car = d->GetComponent<CarController>();
        if (!driver && car && car->TrailerConnectorPosition) driver = d;
        else Destroy(&d->gameObject());
    }
    if (GameObject* player = GameObject::Find("PlayerCar")) Destroy(player);
    ASSERT_NE(driver, nullptr);
    CarController* car = driver->GetComponent<CarController>();
    // The driver must not pull away while the trailer is being placed, hitched and left to settle;
    // control is given back just before the lap is timed.
    car->BlockControl = true;
    GameObject* tpl = Resources::LoadTemplate("trailers/flatbed");
    ASSERT_NE(tpl, nullptr);
    const Transform& hitch = *car->TrailerConnectorPosition;
    GameObject* go = Instantiate(*tpl, car->transform().position(), car->transform().rotation());
    TrailerController* trailer = go->GetComponent<TrailerController>();
    // The offset from the trailer's coupling to its root. It is measured after the trailer has
    // been given the car's rotation, so it can be added to the hitch position as it stands.
    const Vector3 eyeToRoot = go->transform().position() - trailer->TrailerConnectorPosition->position();
    // Puts the coupling on the hitch, then 0.2 m further back and 3 cm higher, by moving the root.
    go->transform().SetPosition(hitch.position() - car->transform().forward() * 0.2f + eyeToRoot + Vector3::Up() * 0.03f);
    world.Run(0.5f);
    car->TryConnectDisconnectTrailer();
    ASSERT_EQ(car->ConnectedTrailer.Get(), trailer);
    world.Run(1.0f);
    car->BlockControl = false;
    float t = 0;
    while (t < 150 && driver->Stats().Laps < 1) {
        world.Run(1.0f);
        t += 1.0f;
    }
    const AIDriverStats& s = driver->Stats();
    std::printf("towing: lap after %.0f s (best %.1f s), resets %d, max off %.1f m\n", t, s.BestLapSeconds, s.Resets,
                s.MaxOffPathMeters);
    EXPECT_GE(s.Laps, 1);
    // A lap alone is not enough: a trailer lost on the way would make the lap easier, so the same
    // trailer must still be connected.
    EXPECT_EQ(car->ConnectedTrailer.Get(), trailer);
    EXPECT_LE(s.Resets, 1);
}

// Both ends belong to the range. They are whole-metre samples, with from no greater than to.
struct Range { float from, to; };  // m along a path

// The stretches of a looped path that turn tighter than a 45 m radius: the hairpins.
std::vector<Range> Hairpins(AIPath& path) {
    std::vector<Range> out;
    bool inside = false;
    for (float s = 0; s < path.Length(); s += 1.0f) {
        // The headings 5 m before and 5 m after s. At s = 0 this asks for -5, which relies on a
        // looped path wrapping round; an open path would answer with a zero direction.
        Vector3 a = path.GetRoutePoint(s - 5).Direction, b = path.GetRoutePoint(s + 5).Direction;
        // Height is dropped so that a crest or a dip does not count as a turn.
        a.y = b.y = 0;
        // An arc of 10 m on a 45 m radius turns by 10 / 45 = 0.222 rad, about 12.7 degrees. A
        // larger change of heading over the same 10 m means a tighter bend.
        const bool tight = Vector3::Angle(a, b) * Mathf::Deg2Rad > 10.0f / 45.0f;
        // The first tight sample opens a range and each following one extends it; the first sample
        // that is not tight closes it.
        if (tight && !inside) out.push_back({s, s});
        if (tight) out.back().to = s;
        inside = tight;
    }
    return out;
}

TEST(CircuitDrift, DriversSlideThroughTheHairpinsAndCompleteTwoLaps) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/circuit_drift"));
    world.Step();
    auto drivers = DriverScene::Drivers<DriftAIControl>();
    ASSERT_EQ(drivers.size(), 4u);
    // The ranges are measured on the first driver's path and applied to all four, so they hold
    // only while the drivers share that path.
    const std::vector<Range> hairpins = Hairpins(*drivers[0]->AIPath);
    ASSERT_EQ(hairpins.size(), 2u);
    std::vector<double> angleSum(drivers.size(), 0);
    std::vector<int> samples(drivers.size(), 0);
    for (int step = 0; step < static_cast<int>(240.0f / DriverScene::kStep); ++step) {
        world.Step();
        bool done = true;
        for (size_t i = 0; i < drivers.size(); ++i) {
            DriftAIControl* d = drivers[i];
            if (d->Stats().Laps < 2) done = false;
            // Progress keeps growing from lap to lap, so it is folded back to a place on the path:
            // on a 500 m path, 1250 m becomes 250 m.
            const float at = std::fmod(d->ProgressDistance, d->AIPath->Length());
            for (const Range& r : hairpins) {
                // Samples at a crawl are left out, because the direction of travel of a nearly
                // standing car says little about a slide.
                if (at >= r.from && at <= r.to && d->Car->CurrentSpeed() > 3.0f) {
                    // The size of the angle is summed, not its sign; otherwise slides of 20 and
                    // -20 degrees in opposite bends would average to 0.
                    angleSum[i] += std::fabs(d->Car->VelocityAngle());
                    ++samples[i];
                }
            }
        }
        if (done) break;
    }
    for (size_t i = 0; i < drivers.size(); ++i) {
        const std::string name = drivers[i]->gameObject().Name();
        EXPECT_GE(drivers[i]->Stats().Laps, 2) << name;
        // Stops before the division below if a driver was never sampled in a hairpin.
        ASSERT_GT(samples[i], 0) << name;
        const double mean = angleSum[i] / samples[i];
        EXPECT_GT(mean, 15.0) << name;
        std::printf("%s laps %d mean |VelocityAngle| in hairpins %.1f deg resets %d\n", name.c_str(),
                    drivers[i]->Stats().Laps, mean, drivers[i]->Stats().Resets);
    }
}

TEST(Pursuit, ChaserNoticesItsTargetAndStaysWithinFiftyMetres) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/pursuit"));
    world.Step();
    auto chasers = DriverScene::Drivers<PursuitAIControl>();
    auto targets = DriverScene::Drivers<RaceAIControl>();
    ASSERT_EQ(chasers.size(), 1u);
    ASSERT_EQ(targets.size(), 1u);
    PursuitAIControl* chaser = chasers[0];
    RaceAIControl* target = targets[0];
    // The chase lasts until the target reaches the end of the course.
    for (int i = 0; i < 120 && !target->Finished(); ++i) world.Run(1.0f);
    EXPECT_TRUE(target->Finished()) << "target at " << target->ProgressDistance << " m";
    EXPECT_TRUE(chaser->InPursuit);
    // Guards the division that follows.
    ASSERT_GT(chaser->ChaseSteps, 0);
    const float share = static_cast<float>(chaser->ChaseStepsWithin50) / static_cast<float>(chaser->ChaseSteps);
    // The chaser may drop further back for a while: being within 50 m for more than half of the
    // chase steps is enough, so 600 of 1000 passes and 500 does not.
    EXPECT_GT(share, 0.5f);
    std::printf("noticed at %.2f s, within 50 m for %.0f %% of %d steps, resets %d\n", chaser->NoticedTime,
                share * 100, chaser->ChaseSteps, chaser->Stats().Resets);
}

TEST(Street, EveryDriverPassesTheParkedCarsWithinTwoMinutes) {
    DriverScene world;
    ASSERT_TRUE(world.Load("samples/street"));
    world.Step();
    auto drivers = DriverScene::Drivers<RaceAIControl>();
    ASSERT_EQ(drivers.size(), 4u);
    // The last parked car stands 250 m up the street; passed means 8 m beyond it.
    constexpr float kPassed = 258.0f;
    // The street runs along z, so z alone tells how far a car has come. All the cars must be
    // beyond the mark at the same check, and one that rolls back over it counts as not passed.
    auto allPassed = [&] {
        for (auto* d : drivers)
            if (d->transform().position().z < kPassed) return false;
        return true;
    };
    for (int i = 0; i < 120 && !allPassed(); ++i) world.Run(1.0f);
    for (auto* d : drivers) {
        EXPECT_GE(d->transform().position().z, kPassed) << d->gameObject().Name();
        std::printf("%s at z %.1f m resets %d reversals %d\n", d->gameObject().Name().c_str(),
                    d->transform().position().z, d->Stats().Resets, d->Stats().Reversals);
    }
}

} // namespace
