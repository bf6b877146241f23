#pragma once
// The showroom's four ratings, measured rather than typed in: each roster vehicle is driven
// headless on the flat pad (samples/flat_pad) by a fixed script and its figures turned into
// 0 … 100 ratings on fixed scales. tools/rate_vehicles.py writes them into the roster
// (content/resources/Roster.json); a test measures again and fails when a rating drifts.
//
//   Speed   top speed flat out          0 at 100 km/h, 100 at 320 km/h
//   Engine  0-100 km/h time            0 at 16 s,     100 at 4 s
//   Brake   100-0 km/h stopping distance 0 at 60 m,  100 at 30 m
//   Nitro   boost or turbo gain: the 0-150 km/h time without them over the time with them
//           (boost held from the start), less 1; 0 at none, 100 at 20 % quicker

#include <string>

namespace tg {

class Engine;
class GameObject;

struct VehicleFigures {
    float topSpeedKmh = 0;
    float zeroTo100 = 0;      // s
    float stop100 = 0;        // m
    float boostGain = 0;      // share quicker to 150 km/h with boost held and turbo on
};

struct VehicleRatings {
    int speed = 0, brake = 0, engine = 0, nitro = 0;
};

// Drives a copy of the vehicle template on samples/flat_pad with `engine`, which must have a
// physics world. False with `error` when the scene or the template cannot be used. Frames of
// `frameDt` seconds (physics steps stay 0.02 s; a coarse frame only saves frame work).
bool MeasureVehicle(Engine& engine, const GameObject& original, float frameDt, VehicleFigures& out, std::string& error);
VehicleRatings RateFigures(const VehicleFigures& f);

} // namespace tg
