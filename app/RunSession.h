#pragma once
// What the runner adds to a drive of the player's car: the control source (a --control script,
// or all-zero controls when the runner has no script), the --telemetry file, and the "player"
// section of the summary line:
//
//   "player": {"vehicle": "Hatchback", "distance_m": 412.3, "top_speed_kmh": 101.7, "gear": 3}
//
// vehicle is the car's VehicleName (null when the scene gave the player no car), distance_m the
// path length driven (speed integrated over the physics steps, so a reset's jump adds nothing),
// top_speed_kmh the highest speed of any step, gear the gear at the end (-1 reverse, 0 neutral).
//
// With the autopilot the player's car gets a RaceAIControl on the level's path (the object
// "AutopilotPath", else the scene's first path) when the session first sees it, and again after
// a switch of car or a reload; a scene without any path logs that once and the car stands.
//
// It also starts the "level" section (flow/LevelReport.h): finish, game over, coins, progress and
// the adverts shown.
//
// The player's car is the game controller's PlayerCar1, or, in a scene without a game
// controller, the first active car tagged "Player". The session lives on an object that survives
// scene loads, so a reloaded scene keeps its script clock and its totals.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "app/ScriptedControl.h"
#include "app/Telemetry.h"

namespace tg {

class CarController;

struct RunOptions {
    std::string controlFile;    // --control FILE; empty: no script
    std::string telemetryFile;  // --telemetry FILE.csv; empty: none
    // Without a script the player's car gets a control source that holds everything at zero
    // (the headless runner); false leaves the rig's own input in charge (the window).
    bool zeroControlWithoutScript = true;
    // --autopilot: the player's car is handed to a race driver along the level's path (the
    // scene's object "AutopilotPath" when it has one, else its first path); no script then.
    bool autopilot = false;
};

class RunSession final : public Behaviour {
    TG_COMPONENT(RunSession)
public:
    // Reads the script and opens the telemetry file (false, with a message naming the file and
    // line, on a bad script or an unwritable file), then creates the session object in the active
    // scene and adds the "player" section to the summary. Call after the scene has loaded and
    // before its first frame. A second call replaces the first session.
    static bool Begin(const RunOptions& options, std::string& error);
    // Writes out and closes the telemetry file; the summary section stays readable.
    // Ends the run's tools; false with `error` when the telemetry could not be written.
    static bool End(std::string& error);
    // The running session, or null.
    static RunSession* Current();

    // The car the session drives and records, or null.
    static CarController* PlayerCar();
    // The "player" section as JSON text.
    std::string ReportJson() const;

    float distance() const { return m_Distance; }         // m
    ICarControl* control() const { return m_Control; }    // the source put on the player's car

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void AfterPhysicsStep();
    void HandToAutopilot(CarController& car);

    std::unique_ptr<ScriptedControl> m_Script;
    PlainCarControl m_Zero;
    ICarControl* m_Control = nullptr;
    Telemetry m_Telemetry;
    float m_Distance = 0;
    float m_TopSpeed = 0;
    std::string m_LastVehicle;
    int m_LastGear = 0;
    bool m_HadCar = false;
    bool m_LoggedNoCar = false;
    bool m_Autopilot = false;
    bool m_LoggedNoPath = false;
};

} // namespace tg
