// The shared driver machinery in a small world without cars: start-up failures, the starting
// progress and its catch-up, boost zones, stuck recovery as the drivers apply it, probe
// rationing, the end of an open path and the chaser's two ways of noticing its target.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ai/AIPath.h"
#include "ai/AITrigger.h"
#include "ai/DriftAIControl.h"
#include "ai/PursuitAIControl.h"
#include "ai/RaceAIControl.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "DriverScene.h"

using namespace tg;
using tg::testing_ai::DriverScene;

namespace {

class DriverBehaviour : public ::testing::Test {
protected:
    DriverScene world;

    void SetUp() override { SceneManager::CreateEmptyScene("ai_behaviour"); }

    // A straight path north along x = 0 from z = 0 to z = `length`, waypoints every 10 m.
    AIPath* StraightPath(float length, bool looped, BaseAIConfigAsset* asset = nullptr) {
        GameObject* go = GameObject::Create("Path");
        go->SetActive(false);
        auto* path = go->AddComponent<AIPath>();
        path->LoopedPath = looped;
        path->AIConfigAsset = Ref<BaseAIConfigAsset>(asset);
        for (float z = 0; z <= length + 0.01f; z += 10) {
            GameObject* p = GameObject::Create("wp", &go->transform());
            p->transform().SetPosition({0, 0, z});
            path->Waypoints.emplace_back(Ref<Transform>(&p->transform()), 2, 2, 30);
        }
        go->SetActive(true);
        return path;
    }

    template <class T>
    T* Driver(Vector3 at, AIPath* path = nullptr, const std::string& name = "Driver") {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        T* d = go->AddComponent<T>();
        if constexpr (std::is_base_of_v<PositioningAIControl, T>) d->AIPath = Ref<AIPath>(path);
        return d;
    }

    // A path through the given waypoints.
    AIPath* PathThrough(const std::vector<Vector3>& points, bool looped, const std::string& name = "Path") {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        auto* path = go->AddComponent<AIPath>();
        path->LoopedPath = looped;
        path->AIConfigAsset = Ref<BaseAIConfigAsset>(asset.get());
        for (Vector3 at : points) {
            GameObject* p = GameObject::Create("wp", &go->transform());
            p->transform().SetPosition(at);
            path->Waypoints.emplace_back(Ref<Transform>(&p->transform()), 2, 2, 30);
        }
        go->SetActive(true);
        return path;
    }

    std::unique_ptr<BaseAIConfigAsset> asset = std::make_unique<BaseAIConfigAsset>();
};

// A race driver whose figures a test can spoil.
class SpoiltRaceDriver : public RaceAIControl {
public:
    AIDriverStats& stats() { return m_Stats; }
};

// A driver's summary entry stays JSON whatever its name or figures hold.
TEST_F(DriverBehaviour, SummaryEntryIsJsonForLongNamesAndFiguresThatAreNotNumbers) {
    AIPath* path = StraightPath(100, true, asset.get());
    const std::string longName = std::string(600, 'n') + "\"quoted\\";
    auto* d = Driver<SpoiltRaceDriver>({0, 0, 5}, path, longName);
    world.Step();
    d->stats().ProgressMeters = std::numeric_limits<float>::quiet_NaN();
    d->stats().MaxOffPathMeters = std::numeric_limits<float>::infinity();
    nlohmann::json j = nlohmann::json::parse(d->SummaryJson(), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << d->SummaryJson();
    EXPECT_EQ(j["name"], longName);
    EXPECT_TRUE(j["progress_m"].is_null());
    EXPECT_TRUE(j["max_off_path_m"].is_null());
}

// Every half-metre sample, one by one: what the search must agree with.
float NearestSampleByWalking(AIPath& path, Vector3 at) {
    float best = 0;
    float bestSq = (path.GetRoutePoint(0).Position - at).SqrMagnitude();
    const int64_t last = static_cast<int64_t>(std::ceil(path.Length() / 0.5));
    for (int64_t k = 1; k <= last; ++k) {
        const float sq = (path.GetRoutePoint(static_cast<float>(k * 0.5)).Position - at).SqrMagnitude();
        if (sq < bestSq) {
            best = static_cast<float>(k * 0.5);
            bestSq = sq;
        }
    }
    return best;
}

TEST_F(DriverBehaviour, PathFollowerWithoutPathOrTuningStaysOff) {
    LogRecorder log;
    auto* noPath = Driver<RaceAIControl>({0, 0, 0});
    world.Step();
    EXPECT_FALSE(noPath->enabled());
    EXPECT_TRUE(log.Contains("AIPath not found"));

    AIPath* bare = StraightPath(100, false);  // no asset on the path either
    auto* noTuning = Driver<DriftAIControl>({0, 0, 5}, bare);
    world.Step();
    EXPECT_FALSE(noTuning->enabled());
    EXPECT_TRUE(log.Contains("AIConfig not found"));
    world.Run(0.2f);
    EXPECT_EQ(noTuning->Acceleration(), 0);
    EXPECT_FALSE(noTuning->HandBrake());
}

TEST_F(DriverBehaviour, PathFollowerTakesTheFirstPathAndItsTuning) {
    asset->AIConfig.MaxSpeed = 33;
    AIPath* first = StraightPath(100, true, asset.get());
    StraightPath(100, true);  // a second path never becomes the default
    auto* d = Driver<RaceAIControl>({0, 0, 5}, nullptr);
    world.Step();
    EXPECT_TRUE(d->enabled());
    EXPECT_EQ(d->AIPath.Get(), first);
    EXPECT_EQ(d->AIConfigAsset.Get(), asset.get());
    EXPECT_FLOAT_EQ(d->MaxSpeed(), 33);
    EXPECT_FLOAT_EQ(d->RaceAIConfig.ObstacleHitDistance, 15);  // not a race asset: race defaults
}

TEST_F(DriverBehaviour, StartsAtTheNearestHalfMetreSample) {
    AIPath* path = StraightPath(100, false, asset.get());
    struct Case { const char* name; Vector3 at; float expected; };
    const Case cases[] = {
        {"beside the middle", {6, 0, 50.2f}, 50.0f},
        {"between two samples rounds to the nearer", {-3, 0, 31.3f}, 31.5f},
        {"behind the start", {0, 0, -20}, 0.0f},
        {"past the end reads the end", {0, 0, 140}, 100.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(PositioningAIControl::FindStartingProgress(*path, c.at), c.expected) << c.name;

    auto* d = Driver<RaceAIControl>({4, 0, 50.2f}, path);
    world.Step();
    EXPECT_NEAR(d->ProgressDistance, 50.5f, 0.51f);  // 50 at start, caught up to ahead of the car
    EXPECT_GT(d->ProgressPoint.Position.z, 50.2f);
}

// A winding path with chords of every length: the search finds the very sample a walk along the
// whole path finds, looped or open, from points on, beside and far off the line.
TEST_F(DriverBehaviour, StartingSampleSearchAgreesWithAWalkAlongThePath) {
    const std::vector<Vector3> winding = {{0, 0, 0},    {40, 0, 5},     {45, 2, 90},   {-30, 0, 400}, {-31, 0, 401},
                                          {-200, 5, 380}, {-210, 0, 100}, {-60, 0, -50}, {-5, 0, -8}};
    const Vector3 from[] = {{0, 0, 0}, {41, 0, 30}, {0, 0, 250}, {-120, 3, 395}, {-500, 0, 0}, {2000, 50, -2000}, {-30.4f, 0, 400.6f}};
    for (bool looped : {true, false}) {
        AIPath* path = PathThrough(winding, looped);
        for (Vector3 at : from) {
            SCOPED_TRACE(::testing::Message() << (looped ? "looped" : "open") << " from " << at.x << ", " << at.y << ", " << at.z);
            EXPECT_FLOAT_EQ(PositioningAIControl::FindStartingProgress(*path, at), NearestSampleByWalking(*path, at));
        }
        DestroyImmediate(&path->gameObject());
    }
}

// A path 180 km long is searched in a handful of reads (a walk would read 360,000 samples, and a
// float counter stops growing on far longer paths), and still lands on the right sample.
TEST_F(DriverBehaviour, StartingSampleOnAVeryLongPathIsExact) {
    std::vector<Vector3> points;
    for (int z = -90000; z <= 90000; z += 10000) points.push_back({0, 0, static_cast<float>(z)});
    AIPath* path = PathThrough(points, false);
    EXPECT_FLOAT_EQ(PositioningAIControl::FindStartingProgress(*path, {4, 0, 12345.3f}), 102345.5f);
    EXPECT_FLOAT_EQ(PositioningAIControl::FindStartingProgress(*path, {0, 0, 95000}), 180000.0f);
}

// Waypoints out in the far distance (or beyond what a float holds) are refused when the path is
// created, with an error naming the scene file and the path, and the drivers on it stay parked.
TEST_F(DriverBehaviour, AbsurdWaypointsAreRefusedNamingTheFileAndThePath) {
    for (float far : {5e6f, 1e38f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(far);
        LogRecorder log;
        AIPath* path = PathThrough({{0, 0, 0}, {0, 0, 100}, {far, 0, 200}}, true, "Broken");
        EXPECT_FALSE(path->Usable());
        EXPECT_TRUE(log.Contains("scenes/ai_behaviour.json: AIPath \"Broken\": waypoint 2"));
        auto* d = Driver<RaceAIControl>({0, 0, 10}, path);
        world.Step();
        EXPECT_FALSE(d->enabled());
        EXPECT_FLOAT_EQ(PositioningAIControl::FindStartingProgress(*path, {0, 0, 10}), 0.0f);
        DestroyImmediate(&d->gameObject());
        DestroyImmediate(&path->gameObject());
    }
}

TEST_F(DriverBehaviour, ProgressCatchesUpWithinOneStepAndNeverGoesBack) {
    AIPath* path = StraightPath(200, false, asset.get());
    auto* d = Driver<RaceAIControl>({0, 0, 10}, path);
    world.Step();
    const float before = d->ProgressDistance;
    d->transform().SetPosition({0, 0, 60});
    world.Step();
    // Without a car the per-step travel is the 0.5 m minimum: the point ends just ahead.
    EXPECT_GE(d->ProgressPoint.Position.z, 60.0f);
    EXPECT_LT(d->ProgressPoint.Position.z, 61.0f);
    d->transform().SetPosition({0, 0, 20});
    world.Step();
    EXPECT_GE(d->ProgressDistance, before + 50.0f);  // driving backwards does not undo progress
}

TEST_F(DriverBehaviour, OpenPathEndHoldsTheHandbrakeWithNoPedalsOrSteering) {
    AIPath* path = StraightPath(50, false, asset.get());
    auto* race = Driver<RaceAIControl>({0, 0, 45}, path, "Race");
    auto* drift = Driver<DriftAIControl>({1, 0, 45}, path, "Drift");
    world.Step();
    EXPECT_FALSE(race->Finished());
    race->transform().SetPosition({0.5f, 0, 58});
    drift->transform().SetPosition({1, 0, 58});
    world.Run(0.1f);
    for (BaseAIControl* d : std::vector<BaseAIControl*>{race, drift}) {
        const auto* p = static_cast<PositioningAIControl*>(d);
        EXPECT_TRUE(p->Finished()) << d->DriverKind();
        world.Run(1.0f);
        EXPECT_TRUE(d->HandBrake()) << d->DriverKind();
        EXPECT_EQ(d->Acceleration(), 0) << d->DriverKind();
        EXPECT_EQ(d->BrakeReverse(), 0) << d->DriverKind();
        EXPECT_EQ(d->Horizontal(), 0) << d->DriverKind();
    }
}

TEST_F(DriverBehaviour, BoostZonesGrantAndTakeBackBoost) {
    AIPath* path = StraightPath(100, true, asset.get());
    auto* d = Driver<RaceAIControl>({0, 0, 5}, path);
    world.Step();
    auto zone = [&](float p) {
        auto* t = GameObject::Create("Zone")->AddComponent<AITrigger>();
        t->BoostProbability = p;
        return t;
    };
    AITrigger* always = zone(1);
    AITrigger* never = zone(0);
    AITrigger* alwaysToo = zone(1);

    struct Step { const char* name; AITrigger* enter; bool boost; };
    const Step steps[] = {
        {"entering a sure zone switches boost on", always, true},
        {"leaving it switches boost off", nullptr, false},
        {"a zero zone leaves boost off", never, false},
        {"a sure zone after a zero zone switches on", alwaysToo, true},
        {"moving on to a zero zone takes the granted boost away", never, false},
    };
    for (const auto& s : steps) {
        d->SetActiveTrigger(s.enter);
        EXPECT_EQ(d->Boost(), s.boost) << s.name;
        EXPECT_EQ(d->ActiveTrigger.Get(), s.enter) << s.name;
    }
    EXPECT_FALSE(never->Boost());
    EXPECT_TRUE(always->Boost());
}

TEST_F(DriverBehaviour, StuckDriversResetEarlyThenReverseWithTheirOwnDemand) {
    // Standing cars that ask for throttle are stuck. In the first 6 s of the clock they are reset
    // (every 2 s); from then on recovery reverses: the race driver with the strength of its
    // pedal, the drift driver always fully.
    AIPath* path = StraightPath(300, false, asset.get());
    auto* race = Driver<RaceAIControl>({0, 0, 10}, path, "Race");
    auto* drift = Driver<DriftAIControl>({0, 0, 100}, path, "Drift");
    struct Seen { bool reversing = false; float brake = 0, accel = 1; };
    Seen raceSeen, driftSeen;
    for (int i = 0; i < static_cast<int>(7.0f / DriverScene::kStep); ++i) {
        world.Step();
        for (auto [d, seen] : {std::pair<BaseAIControl*, Seen*>{race, &raceSeen}, {drift, &driftSeen}}) {
            if (d->Recovery().Reverse && !seen->reversing) {
                seen->reversing = true;
                seen->brake = d->BrakeReverse();
                seen->accel = d->Acceleration();
            }
        }
    }
    for (auto [d, seen] : {std::pair<BaseAIControl*, Seen*>{race, &raceSeen}, {drift, &driftSeen}}) {
        EXPECT_EQ(d->Stats().Resets, 2) << d->DriverKind();
        EXPECT_EQ(d->Stats().Reversals, 1) << d->DriverKind();
        EXPECT_TRUE(seen->reversing) << d->DriverKind();
        EXPECT_FLOAT_EQ(seen->brake, 1.0f) << d->DriverKind();
        EXPECT_FLOAT_EQ(seen->accel, 0.0f) << d->DriverKind();
    }
}

TEST_F(DriverBehaviour, RaceProbesRunAtMostEveryDelayAndNeverWhileReversing) {
    AIPath* path = StraightPath(300, false, asset.get());
    auto* d = Driver<RaceAIControl>({0, 0, 10}, path);
    std::vector<float> mainTimes, flankTimes;
    bool probedWhileReversing = false, reversed = false;
    for (int i = 0; i < static_cast<int>(9.0f / DriverScene::kStep); ++i) {
        const float m = d->LastMainHitsTime, f = d->LastAdditionalHitsTime;
        const bool wasReversing = d->Recovery().Reverse;
        reversed = reversed || wasReversing;
        world.Step();
        if (d->LastMainHitsTime != m) mainTimes.push_back(d->LastMainHitsTime);
        if (d->LastAdditionalHitsTime != f) flankTimes.push_back(d->LastAdditionalHitsTime);
        if (wasReversing && (d->LastMainHitsTime != m || d->LastAdditionalHitsTime != f)) probedWhileReversing = true;
    }
    EXPECT_TRUE(reversed);  // the standing driver reverses from about 6 s
    ASSERT_GE(mainTimes.size(), 5u);
    for (size_t i = 1; i < mainTimes.size(); ++i) EXPECT_GE(mainTimes[i] - mainTimes[i - 1], 0.4f - 1e-4f);
    for (size_t i = 1; i < flankTimes.size(); ++i) EXPECT_GE(flankTimes[i] - flankTimes[i - 1], 0.6f - 1e-4f);
    EXPECT_FALSE(probedWhileReversing);
}

// The chaser's world: a kinematic target body on the vehicle layer and a chaser without a car.
Rigidbody* Target(Vector3 at) {
    GameObject* go = GameObject::Create("Target");
    go->SetLayer(8);
    go->transform().SetPosition(at);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    go->AddComponent<BoxCollider>()->SetSize({2, 1.5f, 4.5f});
    return rb;
}

PursuitAIControl* Chaser(Rigidbody* target) {
    GameObject* go = GameObject::Create("Chaser");
    go->transform().SetPosition({0, 0.5f, 0});
    auto* c = go->AddComponent<PursuitAIControl>();
    c->TargetRB = Ref<Rigidbody>(target);
    return c;
}

TEST(PursuitNoticing, NoticesCloseTargetsAtOnceAndFarOnesOnlyInFrontAndInReach) {
    LogRecorder log;
    struct Case { const char* name; Vector3 target; bool wall; float within; bool noticed; };
    const Case cases[] = {
        {"25 m behind, noticed at once", {0, 0.5f, -25}, false, 0.1f, true},
        {"25 m ahead behind a wall, noticed at once", {0, 0.5f, 25}, true, 0.1f, true},
        {"100 m ahead in the clear, at the first ray (5 s)", {0, 0.5f, 100}, false, 5.2f, true},
        {"100 m ahead, not before the first ray", {0, 0.5f, 100}, false, 4.8f, false},
        {"100 m behind, never by the ray", {0, 0.5f, -100}, false, 11.0f, false},
        {"100 m ahead behind a wall, never", {0, 0.5f, 100}, true, 11.0f, false},
        {"200 m ahead, out of reach", {0, 0.5f, 200}, false, 11.0f, false},
    };
    for (const auto& c : cases) {
        DriverScene fresh;
        SceneManager::CreateEmptyScene(c.name);
        Rigidbody* target = Target(c.target);
        if (c.wall) {
            GameObject* wall = GameObject::Create("Wall");
            wall->transform().SetPosition({0, 1, c.target.z * 0.5f});
            wall->AddComponent<BoxCollider>()->SetSize({20, 4, 1});
        }
        PursuitAIControl* chaser = Chaser(target);
        fresh.Run(c.within);
        EXPECT_EQ(chaser->InPursuit, c.noticed) << c.name;
        if (!c.noticed) {
            EXPECT_TRUE(chaser->HandBrake()) << c.name;
            EXPECT_EQ(chaser->Acceleration() + chaser->BrakeReverse() + std::abs(chaser->Horizontal()), 0) << c.name;
            EXPECT_LE(chaser->RaysCast(), 3) << c.name;  // at most one ray per 5 s
        }
    }
    EXPECT_TRUE(log.Contains("AIConfig not found"));  // no tuning: the defaults, and it still runs
}

TEST(PursuitNoticing, OnceNoticedTheChaseNeverEnds) {
    DriverScene world;
    SceneManager::CreateEmptyScene("pursuit");
    Rigidbody* target = Target({0, 0.5f, 20});
    PursuitAIControl* chaser = Chaser(target);
    world.Run(0.1f);
    ASSERT_TRUE(chaser->InPursuit);
    target->gameObject().transform().SetPosition({0, 0.5f, 900});
    world.Run(1.0f);
    EXPECT_TRUE(chaser->InPursuit);
    EXPECT_FALSE(chaser->HandBrake());
    EXPECT_GT(chaser->Acceleration(), 0);
}

TEST(PursuitNoticing, ChaserWithoutTargetWaitsWithoutRays) {
    DriverScene world;
    SceneManager::CreateEmptyScene("pursuit");
    PursuitAIControl* chaser = Chaser(nullptr);
    world.Run(11.0f);
    EXPECT_FALSE(chaser->InPursuit);
    EXPECT_TRUE(chaser->HandBrake());
    EXPECT_EQ(chaser->RaysCast(), 0);
}

} // namespace
