/*
 * Writes a CSV file with one row per call, recording a car's motion, engine, controls and wheels.
 * Open prepares the file, the first Write fixes the number of wheel columns and puts out the
 * header, and Close reports whether everything reached the file. Header and Row build their
 * columns separately, so a change to one must be matched in the other, in the same order.
 */
#include "app/Telemetry.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/Wheel.h"

namespace tg {

namespace {

// Six significant digits: finer than anything the simulation resolves, and the file stays small.
void Num(std::string& out, float v) {
    char buf[32];
    // Infinities are written as "nan" too, so a reader has just one non-number to handle.
    if (!std::isfinite(v)) {
        out += "nan";
        return;
    }
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
    out += buf;
}

// A ground name as one CSV cell: quoted when it holds a comma, quote or line break.
void Cell(std::string& out, const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        // A quote inside a quoted cell is doubled, as CSV expects: 5" mud becomes "5"" mud".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Empty for a wheel in the air or without a ground config; an unnamed config is shown by its
// Caption.
std::string GroundName(const Wheel& w) {
    const GroundConfig* g = w.IsGrounded() ? w.CurrentGroundConfig() : nullptr;
    if (!g) return {};
    return g->Name().empty() ? g->Caption : g->Name();
}

} // namespace

// There are 14 leading columns, seven per wheel and three angles, so a car with four wheels gives
// 14 + 28 + 3 = 45.
std::string Telemetry::Header(int wheelCount) {
    std::string h =
        "t,x,y,z,CurrentSpeed,VelocityAngle,EngineRPM,CurrentGear,EngineLoad,CurrentTurbo,BoostAmount,"
        "CurrentSteerAngle,Acceleration,BrakeReverse";
    for (int i = 0; i < wheelCount; ++i) {
        std::string w = ",w" + std::to_string(i) + "_";
        h += w + "rpm" + w + "fslip" + w + "sslip" + w + "slipn" + w + "temp" + w + "ground" + w + "grounded";
    }
    return h + ",roll_deg,pitch_deg,yaw_deg";
}

std::string Telemetry::Row(float t, const CarController& car, int wheelColumns) {
    std::string r;
    r.reserve(64 + 48 * static_cast<size_t>(wheelColumns > 0 ? wheelColumns : 0));
    Vector3 p = car.transform().position();
    const ICarControl* control = car.CarControl();
    float values[] = {t, p.x, p.y, p.z, car.CurrentSpeed(), car.VelocityAngle(), car.EngineRPM};
    for (size_t i = 0; i < std::size(values); ++i) {
        if (i) r += ',';
        Num(r, values[i]);
    }
    r += ',' + std::to_string(car.CurrentGear());
    for (float v : {car.EngineLoad, car.CurrentTurbo, car.BoostAmount, car.CurrentSteerAngle,
                    control ? control->Acceleration() : 0.0f, control ? control->BrakeReverse() : 0.0f}) {
        r += ',';
        Num(r, v);
    }
    for (int i = 0; i < wheelColumns; ++i) {
        // A row may have more wheel columns than this car has wheels, so the index is checked
        // before the reference is read.
        const Wheel* w = static_cast<size_t>(i) < car.Wheels.size() ? car.Wheels[static_cast<size_t>(i)].Get() : nullptr;
        if (!w) {
            // Seven commas make seven empty cells, one for each wheel column, which keeps the
            // angles under their headings.
            r += ",,,,,,,";
            continue;
        }
        const WheelHit& hit = w->GetHit();
        for (float v : {w->RPM(), hit.forwardSlip, hit.sidewaysSlip, w->SlipNormalized(), w->WheelTemperature()}) {
            r += ',';
            Num(r, v);
        }
        r += ',';
        Cell(r, GroundName(*w));
        r += w->IsGrounded() ? ",1" : ",0";
    }
    const Vector3 euler = car.transform().eulerAngles();
    for (float v : {euler.z, euler.x, euler.y}) {
        r += ',';
        // Six significant digits would print an angle a hair under 360 as "360"; it is 0.
        Num(r, v >= 359.9995f ? 0.0f : v);
    }
    return r;
}

bool Telemetry::Open(const std::string& path, std::string& error) {
    // Binary mode keeps '\n' as a single byte on every platform.
    m_File.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_File) {
        error = path + ": cannot write the telemetry file";
        return false;
    }
    m_Path = path;
    // -1 means that no header has been written yet; zero is a valid count.
    m_WheelColumns = -1;
    m_Rows = 0;
    m_WriteError.clear();
    return true;
}

void Telemetry::Write(float t, const CarController& car) {
    if (!m_File.is_open()) return;
    // The first car sets the width for the whole file. After a switch to a car with fewer wheels
    // the spare cells stay empty; extra wheels are left out.
    if (m_WheelColumns < 0) {
        m_WheelColumns = static_cast<int>(car.Wheels.size());
        m_File << Header(m_WheelColumns) << '\n';
    }
    m_File << Row(t, car, m_WheelColumns) << '\n';
    ++m_Rows;
}

bool Telemetry::Close() {
    // A repeated Close gives the same answer as the first, from the stored error.
    if (!m_File.is_open()) return m_WriteError.empty();
    // A run without a single row still leaves a header, just without wheel columns.
    if (m_WheelColumns < 0) m_File << Header(0) << '\n';
    // Rows may still sit in the stream's buffer, so a full disk might show only at this flush or
    // at the close; both are checked.
    m_File.flush();
    bool ok = m_File.good();
    m_File.close();
    ok = ok && !m_File.fail();
    if (!ok) m_WriteError = m_Path + ": the telemetry could not be written (" + std::to_string(m_Rows) + " rows lost or cut short)";
    return ok;
}

} // namespace tg
