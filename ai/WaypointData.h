#pragma once
// One designer-placed waypoint of an AIPath: its placement in the scene, the overtaking zone on
// either side of the line and the speed limit there.

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"

namespace tg {

struct WaypointData {
    Ref<Transform> Point;          // placement; may be empty (then the waypoint sits at the origin)
    float OvertakeZoneLeft = 0;    // m, non-negative by convention
    float OvertakeZoneRight = 0;   // m, non-negative by convention
    float SpeedLimit = 0;          // m/s; clamped to the path's MaxSpeedLimit when the path is created

    WaypointData() = default;
    WaypointData(Ref<Transform> point, float overtakeZoneLeft, float overtakeZoneRight, float speedLimit)
        : Point(std::move(point)), OvertakeZoneLeft(overtakeZoneLeft),
          OvertakeZoneRight(overtakeZoneRight), SpeedLimit(speedLimit) {}

    // World position of Point, zero when it is empty.
    Vector3 position() const { return Point ? Point->position() : Vector3::Zero(); }
    // Position of Point relative to its parent, zero when it is empty.
    Vector3 localPosition() const { return Point ? Point->localPosition() : Vector3::Zero(); }

    void Reflect(Reflector& r) {
        r.Field("Point", Point);
        r.Field("OvertakeZoneLeft", OvertakeZoneLeft);
        r.Field("OvertakeZoneRight", OvertakeZoneRight);
        r.Field("SpeedLimit", SpeedLimit);
    }
};

} // namespace tg
