#pragma once
// The runner's --telemetry FILE.csv: one row per physics step for the player's car, for tuning
// and for tests that read a drive back. Columns, in order:
//
//   t,x,y,z,CurrentSpeed,VelocityAngle,EngineRPM,CurrentGear,EngineLoad,CurrentTurbo,BoostAmount,
//   CurrentSteerAngle,Acceleration,BrakeReverse
//
// then for each wheel i (the car's Wheels order) w{i}_rpm,w{i}_fslip,w{i}_sslip,w{i}_slipn,
// w{i}_temp,w{i}_ground,w{i}_grounded, and last roll_deg,pitch_deg,yaw_deg. Units: t s of game time, x y z m (world position of the
// car's root), CurrentSpeed m/s, VelocityAngle deg, EngineRPM rpm, CurrentGear -1 reverse,
// 0 neutral, 1 … n, EngineLoad -1 … 1, CurrentTurbo 0 … 1, BoostAmount s of reserve left,
// CurrentSteerAngle deg (positive right), Acceleration and BrakeReverse the control source's
// pedals 0 … 1; per wheel rpm rev/min, fslip and sslip the physics wheel's signed slips of the
// step, slipn 0 … 1 into the skid region, temp 0 … 1, ground the surface's asset name (empty in
// the air), grounded 0 or 1; roll_deg, pitch_deg and yaw_deg the car root's Euler angles as the
// project reads them back (turns about z, x and y, each in [0, 360)).
//
// The wheel columns follow the car of the first row. A later car with fewer wheels leaves the
// missing cells empty; one with more wheels has only the first ones written.

#include <fstream>
#include <string>

namespace tg {

class CarController;

class Telemetry {
public:
    // The header row for a car with `wheelCount` wheels (no line end).
    static std::string Header(int wheelCount);
    // One data row (no line end); `wheelColumns` is the number of wheels the header holds.
    static std::string Row(float t, const CarController& car, int wheelColumns);

    // Opens (truncates) the file; false with a message naming the path when it cannot.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return m_File.is_open(); }
    // Writes the header before the first row, then the row.
    void Write(float t, const CarController& car);
    // Writes the header alone when no row came (a run without a player car), then closes. False
    // when any write failed (a full disk, /dev/full), with the message in writeError().
    bool Close();
    const std::string& writeError() const { return m_WriteError; }
    int rows() const { return m_Rows; }

private:
    std::ofstream m_File;
    std::string m_Path;
    int m_WheelColumns = -1;
    int m_Rows = 0;
    std::string m_WriteError;
};

} // namespace tg
