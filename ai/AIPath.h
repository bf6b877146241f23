#pragma once
// A designer-placed line of waypoints that computer drivers follow. Given a distance travelled
// along it, the path answers where it is, which way it runs, how wide the overtaking zones are
// and what the speed limit is. Positions run along a uniform Catmull-Rom curve through the
// waypoints; distances are measured along the straight chords between them; zones and limits are
// blended linearly along each chord. A looped path wraps distances, an open one clamps them.
//
// Every live path registers itself in AIPaths; the first to register is FirstPath, which a
// driver without a path of its own follows.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "ai/BaseAIConfigAsset.h"
#include "ai/RoutePoint.h"
#include "ai/WaypointData.h"

namespace tg {

class AIPath : public Behaviour {
    TG_COMPONENT(AIPath)
public:
    // Designer fields.
    bool LoopedPath = true;
    float MaxSpeedLimit = 150;                 // m/s, upper bound of every waypoint's SpeedLimit
    Ref<BaseAIConfigAsset> AIConfigAsset;      // offered to drivers that have no tuning of their own
    std::vector<WaypointData> Waypoints;       // in driving order

    // Every live path in registration order, and the default path.
    static std::vector<Ref<AIPath>>& AIPaths();
    static AIPath* FirstPath();

    // The farthest a waypoint may lie from the origin on any axis (m). Farther, or not a number,
    // the path is refused at creation with an error naming the scene file and the path.
    static constexpr float kMaxCoordinate = 100000;
    // True when the path has a line to follow (two or more waypoints in different places).
    bool Usable() const { return PointsCount >= 2 && Distances.size() == Points.size() && Length() > 0; }

    // Cached on creation; moving a waypoint afterwards does not change the path.
    int PointsCount = 0;
    std::vector<Vector3> Points;               // world; a looped path repeats the first at the end
    std::vector<float> Distances;              // m along the chords from the first waypoint
    float Length() const { return Distances.empty() ? 0.0f : Distances.back(); }

    // The path point at travelled distance `dist` (m). Direction is the unit way ahead over the
    // next 0.1 m, zero where the path does not go on (past an open path's end).
    RoutePoint GetRoutePoint(float dist);
    Vector3 GetRoutePosition(float dist, float& overtakeZoneLeft, float& overtakeZoneRight, float& speedLimit);
    static Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float i);
    Transform* GetLastPoint() const;
    void CachePositionsAndDistances();

    // Last query's curve segment (scratch; no meaning between queries).
    int P0n = 0, P1n = 0, P2n = 0, P3n = 0;
    float I = 0;
    Vector3 P0, P1, P2, P3;

    void Awake() override;
    void Reflect(Reflector& r) override;

    // Forgets every registered path (a fresh scene in tests; the scene's paths register again
    // when they are created).
    static void ClearRegistry();

private:
    bool CheckWaypoints();
    bool m_ReportedUnusable = false;
    std::string m_OwnerName;
};

} // namespace tg
