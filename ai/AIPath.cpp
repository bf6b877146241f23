/*
 * Turns designer waypoints into a line that can be queried by travelled distance. Awake registers
 * the path, checks the waypoints and caches Points and Distances once. After that GetRoutePoint
 * asks GetRoutePosition twice, which finds the chord holding the distance, blends zones and limits
 * along it and bends the position with CatmullRom. Queries write the scratch fields of the path
 * itself, so they are not const and must not overlap on one path.
 */
#include "ai/AIPath.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"

namespace tg {

TG_REGISTER_COMPONENT(AIPath);

namespace {
Ref<AIPath>& FirstPathRef() {
    static Ref<AIPath> first;
    return first;
}
} // namespace

// Nothing removes an entry when its path dies; it stays as an empty Ref until the next Awake
// prunes the list, so users must test each one.
std::vector<Ref<AIPath>>& AIPath::AIPaths() {
    static std::vector<Ref<AIPath>> paths;
    return paths;
}

AIPath* AIPath::FirstPath() { return FirstPathRef().Get(); }

// Empties both, so that the next path to wake becomes FirstPath.
void AIPath::ClearRegistry() {
    AIPaths().clear();
    FirstPathRef().Reset();
}

// Registration comes before the waypoint check, so even a refused path is listed and can be
// FirstPath; callers that need a line must ask Usable.
void AIPath::Awake() {
    m_OwnerName = gameObject().Name();
    auto& paths = AIPaths();
    // Dead entries have to go first, or the empty() test below would count them as live paths.
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const Ref<AIPath>& p) { return !p; }),
                paths.end());
    // FirstPath only moves on once every earlier path has gone: a later path never replaces a
    // live first one.
    if (paths.empty()) FirstPathRef() = Ref<AIPath>(this);
    paths.emplace_back(this);

    if (!CheckWaypoints()) {
        // Unusable: no line at all rather than one with holes or overflowing distances.
        Points.clear();
        Distances.clear();
        PointsCount = 0;
        return;
    }
    if (Waypoints.size() > 1) CachePositionsAndDistances();
    PointsCount = static_cast<int>(Waypoints.size());
    // Clamping the stored waypoints once keeps every later blend in range: with a maximum of 150,
    // a limit of 200 becomes 150 and −5 becomes 0.
    for (auto& w : Waypoints) w.SpeedLimit = Mathf::Clamp(w.SpeedLimit, 0.0f, MaxSpeedLimit);
}

// Stops at the first bad waypoint, so one error is logged per path however many are out of range.
bool AIPath::CheckWaypoints() {
    std::string where;
    // Walks up to the root, putting each parent in front, which gives a name such as
    // "Root/Track/Path".
    for (const Transform* t = &transform(); t; t = t->parent()) where = t->gameObject().Name() + (where.empty() ? "" : "/" + where);
    const Scene* scene = gameObject().scene();
    const std::string file = scene ? Resources::ContentRoot() + "/scenes/" + scene->name() + ".json" : std::string("(no scene)");
    for (size_t i = 0; i < Waypoints.size(); ++i) {
        const Vector3 p = Waypoints[i].position();
        const bool finite = Mathf::IsFinite(p.x) && Mathf::IsFinite(p.y) && Mathf::IsFinite(p.z);
        if (finite && Mathf::Abs(p.x) <= kMaxCoordinate && Mathf::Abs(p.y) <= kMaxCoordinate && Mathf::Abs(p.z) <= kMaxCoordinate) continue;
        char at[128];
        std::snprintf(at, sizeof at, "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
        Debug::LogError("{0}: AIPath \"{1}\": waypoint {2} lies at {3}, not within {4} m of the origin; the path is not used", file, where,
                        static_cast<int>(i), std::string(at), static_cast<int>(kMaxCoordinate));
        // Shares its flag with GetRoutePosition, which then stays quiet about the same path.
        m_ReportedUnusable = true;
        return false;
    }
    return true;
}

// Fills both lists in step, one distance per point. A looped square with 10 m sides gives 0, 10,
// 20, 30, 40 and five points; the open one gives 0, 10, 20, 30 and four. A looped path needs at
// least one waypoint here.
void AIPath::CachePositionsAndDistances() {
    Points.clear();
    Distances.clear();
    const size_t n = Waypoints.size();
    float sum = 0;
    for (size_t i = 0; i < n; ++i) {
        Points.push_back(Waypoints[i].position());
        Distances.push_back(sum);
        sum += Vector3::Distance(Waypoints[i].position(), Waypoints[(i + 1) % n].position());
    }
    // An open path measures its closing chord but never stores it, so its Length ends at the
    // last waypoint.
    if (LoopedPath) {
        Distances.push_back(sum);
        Points.push_back(Waypoints[0].position());
    }
}

// Gives exactly p1 at i = 0 and p2 at i = 1, so neighbouring segments join at the waypoint; p0 and
// p3 only shape the bend.
Vector3 AIPath::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float i) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * i + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (i * i) +
                   (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * (i * i * i));
}

Vector3 AIPath::GetRoutePosition(float dist, float& overtakeZoneLeft, float& overtakeZoneRight,
                                 float& speedLimit) {
    const int n = PointsCount;
    // A path that was never cached (fewer than two waypoints) or has all its waypoints in one
    // place has no line to follow: answer its one place and say so once.
    if (n < 2 || Points.empty() || Distances.size() != Points.size() || !(Length() > 0.0f)) {
        if (!m_ReportedUnusable) {
            m_ReportedUnusable = true;
            Debug::LogError("[{0}] AIPath needs at least two waypoints in different places", m_OwnerName);
        }
        const WaypointData* w = Waypoints.empty() ? nullptr : &Waypoints[0];
        overtakeZoneLeft = w ? w->OvertakeZoneLeft : 0.0f;
        overtakeZoneRight = w ? w->OvertakeZoneRight : 0.0f;
        speedLimit = w ? w->SpeedLimit : 0.0f;
        return Points.empty() ? Vector3::Zero() : Points[0];
    }
    if (!Mathf::IsFinite(dist)) dist = 0.0f;  // a broken caller must not poison the curve

    const float d = LoopedPath ? Mathf::Repeat(dist, Length()) : Mathf::Min(dist, Length());
    const int count = static_cast<int>(Distances.size());
    // k is the first entry beyond d, so the chord runs from k − 1 to k. On the looped square d =
    // 25 gives k = 3, waypoints 2 and 3, I = 0.5. Entries equal to d are skipped, which passes
    // over the zero-length chord between coincident waypoints.
    const int k = static_cast<int>(std::upper_bound(Distances.begin(), Distances.end(), d) - Distances.begin());

    P1n = (k + n - 1) % n;
    P2n = k % n;
    I = Mathf::InverseLerp(Distances[static_cast<size_t>(P1n)], Distances[static_cast<size_t>(k % count)], d);

    const WaypointData& a = Waypoints[static_cast<size_t>(P1n)];
    const WaypointData& b = Waypoints[static_cast<size_t>(P2n)];
    overtakeZoneLeft = Mathf::Lerp(a.OvertakeZoneLeft, b.OvertakeZoneLeft, I);
    overtakeZoneRight = Mathf::Lerp(a.OvertakeZoneRight, b.OvertakeZoneRight, I);
    speedLimit = Mathf::Lerp(a.SpeedLimit, b.SpeedLimit, I);

    if (LoopedPath) {
        P3n = (k + 1) % n;
        P0n = (k + n - 2) % n;
    } else {
        // The end segments of an open path repeat their end points as outer control points.
        P0n = (std::max(k - 2, 0) + n) % n;
        P3n = std::min(k + 1, static_cast<int>(Points.size()) - 1);
    }
    P0 = Points[static_cast<size_t>(P0n)];
    P1 = Points[static_cast<size_t>(P1n)];
    P2 = Points[static_cast<size_t>(P2n)];
    P3 = Points[static_cast<size_t>(P3n)];
    return CatmullRom(P0, P1, P2, P3, I);
}

// The zones and limit come from the first query only; the second serves the direction. On a usable
// path the scratch fields afterwards describe the point ahead.
RoutePoint AIPath::GetRoutePoint(float dist) {
    float left = 0, right = 0, limit = 0;
    const Vector3 position = GetRoutePosition(dist, left, right, limit);
    float l2 = 0, r2 = 0, s2 = 0;
    const Vector3 ahead = GetRoutePosition(dist + 0.1f, l2, r2, s2);
    return RoutePoint(position, (ahead - position).Normalized(), left, right, limit);
}

// On a looped path too this is the last designer waypoint, not the repeated first point.
Transform* AIPath::GetLastPoint() const {
    return Waypoints.empty() ? nullptr : Waypoints.back().Point.Get();
}

void AIPath::Reflect(Reflector& r) {
    r.Field("LoopedPath", LoopedPath);
    r.Field("MaxSpeedLimit", MaxSpeedLimit);
    r.Field("AIConfigAsset", AIConfigAsset);
    r.Field("Waypoints", Waypoints);
}

} // namespace tg
