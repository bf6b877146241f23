// Waypoint paths: the cached chord distances, wrap and clamp of distances, the curve and the
// blended zone widths and speed limits, and the registry of paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/AIPath.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "support/EngineWorld.h"

using namespace tg;

namespace {

// Pins down how an AIPath turns waypoints into distances, positions, directions and blended
// values, and how the static registry picks a default path. Each fixture test feeds rows of Wp
// through MakePath and compares the path's public fields or its GetRoutePoint answers with figures
// worked out by hand. Where the choice of segment matters, the test calls GetRoutePosition and
// then reads the control point indices and the chord fraction left in the path. Those scratch
// fields belong to the latest query, so they must be read before the same path is asked again.
struct Wp {
    Vector3 position;
    float left = 0, right = 0, limit = 0;
};

class AIPathTest : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.scene = "ai_path_test"});
        // The registry is static and not tied to one scene, so it is emptied here; otherwise a
        // path from an earlier test could still count as the first one.
        AIPath::ClearRegistry();
    }

    // A path object whose waypoints are child objects; created inactive so that the path is
    // created (and caches) only once its waypoints are in place.
    AIPath* MakePath(const std::vector<Wp>& wps, bool looped, const std::string& name = "Path") {
        // The name matters beyond the scene: the path's error message carries it in brackets, as
        // "[Single]" in the test of unusable paths.
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        auto* path = go->AddComponent<AIPath>();
        path->LoopedPath = looped;
        for (size_t i = 0; i < wps.size(); ++i) {
            GameObject* p = GameObject::Create(name + "_wp" + std::to_string(i), &go->transform());
            p->transform().SetPosition(wps[i].position);
            path->Waypoints.emplace_back(Ref<Transform>(&p->transform()), wps[i].left, wps[i].right, wps[i].limit);
        }
        go->SetActive(true);
        return path;
    }

    // A 10 m square, corners clockwise seen from above, with distinct values per corner.
    AIPath* Square(bool looped) {
        // Three 10 m chords make the open path 30 m long, and the fourth, back to the first
        // corner, makes the looped one 40 m. As no two corners share a value, a wrong waypoint
        // shows up in the blended figures.
        return MakePath({{{0, 0, 0}, 1, 2, 10}, {{0, 0, 10}, 3, 4, 20}, {{10, 0, 10}, 5, 6, 30}, {{10, 0, 0}, 7, 8, 40}},
                        looped);
    }
};

TEST_F(AIPathTest, CachesChordDistancesWithTheClosingChordOnlyWhenLooped) {
    AIPath* looped = Square(true);
    EXPECT_EQ(looped->PointsCount, 4);
    // A looped path stores its first point once more at the end, so Points and Distances hold five
    // entries while PointsCount stays at the four real waypoints.
    ASSERT_EQ(looped->Points.size(), 5u);
    EXPECT_EQ(looped->Points.back(), looped->Points.front());
    EXPECT_EQ(looped->Distances, (std::vector<float>{0, 10, 20, 30, 40}));
    EXPECT_FLOAT_EQ(looped->Length(), 40);

    AIPath* open = Square(false);
    ASSERT_EQ(open->Points.size(), 4u);
    EXPECT_EQ(open->Distances, (std::vector<float>{0, 10, 20, 30}));
    EXPECT_FLOAT_EQ(open->Length(), 30);
}

TEST_F(AIPathTest, OpenPathClampsToItsEnds) {
    AIPath* open = Square(false);
    struct Case { const char* name; float dist; Vector3 position; float left, right, limit; bool zeroDirection; };
    // A distance off either end takes the values of the nearest waypoint and a zero Direction.
    // Exactly 0 still lies on the first chord and has a direction, while exactly Length() already
    // counts as the end.
    const Case cases[] = {
        {"at Length: last waypoint, no direction", 30, {10, 0, 0}, 7, 8, 40, true},
        {"beyond Length: last waypoint, no direction", 55, {10, 0, 0}, 7, 8, 40, true},
        {"negative: first waypoint, no direction either", -7, {0, 0, 0}, 1, 2, 10, true},
        {"start", 0, {0, 0, 0}, 1, 2, 10, false},
    };
    for (const auto& c : cases) {
        const RoutePoint p = open->GetRoutePoint(c.dist);
        EXPECT_EQ(p.Position, c.position) << c.name;
        EXPECT_FLOAT_EQ(p.OvertakeZoneLeft, c.left) << c.name;
        EXPECT_FLOAT_EQ(p.OvertakeZoneRight, c.right) << c.name;
        EXPECT_FLOAT_EQ(p.SpeedLimit, c.limit) << c.name;
        EXPECT_EQ(p.Direction == Vector3::Zero(), c.zeroDirection) << c.name;
    }
}

TEST_F(AIPathTest, LoopedPathWrapsAndClosesThroughTheFirstWaypoint) {
    AIPath* path = Square(true);
    for (float x : {0.0f, 3.5f, 17.25f, 36.0f}) {
        // For x = 3.5 the three queries are 3.5, 43.5 and -76.5, which must all land on the same
        // spot. The small tolerance allows for float rounding in the wrap.
        const RoutePoint a = path->GetRoutePoint(x), b = path->GetRoutePoint(x + path->Length());
        const RoutePoint c = path->GetRoutePoint(x - 2 * path->Length());
        EXPECT_LT((a.Position - b.Position).Magnitude(), 1e-3f) << x;
        EXPECT_LT((a.Position - c.Position).Magnitude(), 1e-3f) << x;
        EXPECT_NEAR(a.SpeedLimit, b.SpeedLimit, 1e-3f) << x;
    }
    // Inside the closing chord the curve runs from the last waypoint to the first, with the
    // second-to-last and the second as outer control points.
    const RoutePoint closing = path->GetRoutePoint(35);
    float left = 0, right = 0, limit = 0;
    path->GetRoutePosition(35, left, right, limit);  // the scratch fields hold the last query
    // 35 m lies between the cached distances 30 and 40, so the chord runs from waypoint 3 to
    // waypoint 0 and the fraction is (35 - 30) / 10 = 0.5.
    EXPECT_EQ(path->P1n, 3);
    EXPECT_EQ(path->P2n, 0);
    EXPECT_EQ(path->P0n, 2);
    EXPECT_EQ(path->P3n, 1);
    EXPECT_FLOAT_EQ(path->I, 0.5f);
    EXPECT_NEAR(closing.SpeedLimit, 25, 1e-4f);  // half-way from 40 back to 10
    // Half-way from the last corner's 7 to the first corner's 1.
    EXPECT_NEAR(closing.OvertakeZoneLeft, 4, 1e-4f);
    EXPECT_LT(closing.Direction.x, -0.9f);       // heading back towards the first corner
}

TEST_F(AIPathTest, BlendsZonesAndLimitsAlongTheChordAndPassesThroughWaypoints) {
    AIPath* path = Square(false);
    // 12.5 m is a quarter of the way along the chord from 10 to 20, so the left zone is 3 + 0.25 *
    // 2 = 3.5, the right zone 4 + 0.25 * 2 = 4.5 and the limit 20 + 0.25 * 10 = 22.5.
    const RoutePoint mid = path->GetRoutePoint(12.5f);
    EXPECT_NEAR(mid.OvertakeZoneLeft, 3.5f, 1e-5f);
    EXPECT_NEAR(mid.OvertakeZoneRight, 4.5f, 1e-5f);
    EXPECT_NEAR(mid.SpeedLimit, 22.5f, 1e-4f);
    // These compare exactly, since at a waypoint's own distance the curve must return that
    // waypoint and not a point near it.
    EXPECT_EQ(path->GetRoutePoint(10).Position, Vector3(0, 0, 10));
    EXPECT_EQ(path->GetRoutePoint(20).Position, Vector3(10, 0, 10));
    EXPECT_NEAR(path->GetRoutePoint(10).Direction.Magnitude(), 1, 1e-4f);
}

TEST_F(AIPathTest, ZeroLengthChordIsSkippedIntoTheFollowingSegment) {
    // The first two waypoints coincide, so the distances are 0, 0, 10, 20, and a fraction taken on
    // the first chord would be 0 / 0. The query must move on to the chord from waypoint 1 to 2,
    // which is why the limit at the start reads 20 and not 10.
    AIPath* path = MakePath({{{0, 0, 0}, 0, 0, 10}, {{0, 0, 0}, 0, 0, 20}, {{0, 0, 10}, 0, 0, 30}, {{0, 0, 20}, 0, 0, 40}},
                            false);
    const RoutePoint p = path->GetRoutePoint(0);
    float left = 0, right = 0, limit = 0;
    path->GetRoutePosition(0, left, right, limit);
    EXPECT_EQ(path->P1n, 1);
    EXPECT_EQ(path->P2n, 2);
    EXPECT_FLOAT_EQ(path->I, 0);
    EXPECT_EQ(p.Position, Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(p.SpeedLimit, 20);
    EXPECT_TRUE(p.Position.IsFinite() && p.Direction.IsFinite());
}

TEST_F(AIPathTest, WaypointSpeedLimitsAreClampedToTheRange) {
    struct Case { const char* name; float limit, expected; };
    const Case cases[] = {{"above MaxSpeedLimit", 200, 150}, {"negative", -5, 0}, {"inside", 80, 80}, {"at the cap", 150, 150}};
    std::vector<Wp> wps;
    for (int i = 0; i < 4; ++i) wps.push_back({{0, 0, 10.0f * static_cast<float>(i)}, 0, 0, cases[i].limit});
    AIPath* path = MakePath(wps, false);
    // The clamp is written back to the waypoint itself when the path is created, so 200 is stored
    // as 150 and -5 as 0.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(path->Waypoints[static_cast<size_t>(i)].SpeedLimit, cases[i].expected) << cases[i].name;
}

TEST_F(AIPathTest, MovingAWaypointAfterCreationLeavesThePathAsCached) {
    AIPath* path = Square(true);
    // Waypoint 1 was cached at z = 10. Moving its transform afterwards changes neither the curve
    // nor the length, so waypoints have to be in place before the path object is activated.
    path->Waypoints[1].Point->SetPosition({0, 0, 50});
    EXPECT_EQ(path->GetRoutePoint(10).Position, Vector3(0, 0, 10));
    EXPECT_FLOAT_EQ(path->Length(), 40);
}

TEST_F(AIPathTest, FirstRegisteredPathStaysTheDefaultUntilEveryPathHasGone) {
    AIPath* a = Square(true);
    AIPath* b = Square(false);
    EXPECT_EQ(AIPath::FirstPath(), a);
    ASSERT_EQ(AIPath::AIPaths().size(), 2u);
    EXPECT_EQ(AIPath::AIPaths()[1].Get(), b);

    // Destroyed immediately, so that the path is already gone when the next one registers and
    // purges dead entries.
    DestroyImmediate(&a->gameObject());
    AIPath* c = Square(true);  // b is still alive: the default is not handed on
    EXPECT_EQ(AIPath::FirstPath(), nullptr);
    EXPECT_EQ(AIPath::AIPaths().size(), 2u);  // the dead entry was purged

    DestroyImmediate(&b->gameObject());
    DestroyImmediate(&c->gameObject());
    AIPath* d = Square(true);
    // With b and c both gone no live path is left in the registry, and only then does a newly
    // created path become the default.
    EXPECT_EQ(AIPath::FirstPath(), d);
}

TEST_F(AIPathTest, UnusablePathsAnswerSafelyAndSaySoOnce) {
    LogRecorder log;
    AIPath* single = MakePath({{{3, 0, 4}, 1, 1, 12}}, true, "Single");
    // Two waypoints on one spot give a path of zero length, which is as unusable as a single
    // waypoint.
    AIPath* stacked = MakePath({{{1, 0, 1}}, {{1, 0, 1}}}, true, "Stacked");
    for (AIPath* p : {single, stacked}) {
        for (float d : {0.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()}) {
            const RoutePoint r = p->GetRoutePoint(d);
            EXPECT_TRUE(r.Position.IsFinite());
            EXPECT_EQ(r.Direction, Vector3::Zero());
        }
    }
    // Six queries on two bad paths leave two errors in all, one per path, so a driver asking at
    // every step does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("[Single] AIPath needs at least two waypoints in different places"));

    // A not-a-number distance on a good path reads as the start instead of poisoning the curve.
    AIPath* good = Square(true);
    EXPECT_EQ(good->GetRoutePoint(std::numeric_limits<float>::quiet_NaN()).Position, Vector3(0, 0, 0));
}

TEST(CatmullRom, PassesThroughTheInnerControlPoints) {
    const Vector3 p0{-1, 0, 0}, p1{0, 0, 0}, p2{1, 0, 1}, p3{2, 5, 1};
    // The parameter runs over the inner pair only: 0 gives p1 and 1 gives p2, while p0 and p3 just
    // shape the curve between them.
    EXPECT_EQ(AIPath::CatmullRom(p0, p1, p2, p3, 0), p1);
    EXPECT_EQ(AIPath::CatmullRom(p0, p1, p2, p3, 1), p2);
    // Evenly spaced collinear points give a straight, evenly paced line.
    EXPECT_EQ(AIPath::CatmullRom({0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, 0.25f), Vector3(0, 0, 1.25f));
}

} // namespace
