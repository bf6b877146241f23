#pragma once
// One answer of a path query: where the path is at a travelled distance, which way it runs, how
// far a driver may stray to either side and how fast it may go there.

#include "engine/math/Vector3.h"

namespace tg {

struct RoutePoint {
    Vector3 Position;              // m, world, on the path curve
    Vector3 Direction;             // unit, world, the way the path runs; zero past an open path's end
    float OvertakeZoneLeft = 0;    // m, how far a driver may shift left of the line here
    float OvertakeZoneRight = 0;   // m, how far a driver may shift right of the line here
    float SpeedLimit = 0;          // m/s, the unit of the car's CurrentSpeed

    RoutePoint() = default;
    RoutePoint(Vector3 position, Vector3 direction, float overtakeZoneLeft, float overtakeZoneRight,
               float speedLimit)
        : Position(position), Direction(direction), OvertakeZoneLeft(overtakeZoneLeft),
          OvertakeZoneRight(overtakeZoneRight), SpeedLimit(speedLimit) {}
};

} // namespace tg
