#include "app/RunSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/RunReport.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "feedback/CarLighting.h"
#include "flow/LevelReport.h"
#include "damage/DetachableObject.h"
#include "damage/VehicleDamageController.h"
#include "ai/AIPath.h"
#include "ai/RaceAIControl.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"
#include "vehicle/TrailerController.h"

namespace tg {

namespace {

Ref<RunSession> s_Session;
// The section as of the last step, for a summary written after the session object has gone.
std::string s_LastReport;


std::string JsonNumber(float v, int decimals) {
    if (!std::isfinite(v)) return "null";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

std::string NoCarReport() {
    return "{\"vehicle\": null, \"distance_m\": 0, \"top_speed_kmh\": 0, \"gear\": 0, \"trailer\": null}";
}

// {"parts": {NAME: health, ...}, "max_dent_m": ..., "detached": N} of a vehicle's damage.
std::string DamageJson(const VehicleDamageController& vdc) {
    std::string parts;
    std::vector<std::string> names;
    for (const DamageableObjectData& d : vdc.DamageableObjects()) {
        const DamageableObject* part = d.DamageableObject.Get();
        if (!part) continue;
        // Two parts of one name (two objects called "Glass") are told apart by a number.
        std::string name = part->gameObject().Name();
        const std::string base = name;
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) name = base + "#" + std::to_string(n);
        names.push_back(name);
        if (!parts.empty()) parts += ", ";
        parts += JsonQuote(name) + ": " + JsonNumber(part->Health, 2);
    }
    int detached = 0;
    for (const Ref<DetachableObject>& d : vdc.DetachableObjects())
        if (d && d->IsDetached()) ++detached;
    return "{\"parts\": {" + parts + "}, \"max_dent_m\": " + JsonNumber(vdc.MaxDent(), 4) +
           ", \"detached\": " + std::to_string(detached) + "}";
}

Coroutine EveryPhysicsStep(std::function<void()> fn) {
    while (true) {
        co_await WaitForFixedUpdate();
        fn();
    }
}

} // namespace

bool RunSession::Begin(const RunOptions& options, std::string& error) {
    std::unique_ptr<ScriptedControl> script;
    if (!options.controlFile.empty()) {
        ControlScript parsed;
        if (!ControlScript::Load(options.controlFile, parsed, error)) return false;
        script = std::make_unique<ScriptedControl>(std::move(parsed));
        // The time of the physics step being run (or last run): the car reads its control only
        // in steps, and a read between steps (the telemetry row) sees that step's values.
        script->SetClock([] { return Time::fixedTime(); });
    }
    Telemetry telemetry;
    if (!options.telemetryFile.empty() && !telemetry.Open(options.telemetryFile, error)) return false;

    if (RunSession* old = s_Session.Get()) {
        old->m_Telemetry.Close();
        DestroyImmediate(&old->gameObject());
    }
    GameObject* go = GameObject::Create("RunSession");
    DontDestroyOnLoad(go);
    RunSession* session = go->AddComponent<RunSession>();
    session->m_Script = std::move(script);
    session->m_Telemetry = std::move(telemetry);
    session->m_Autopilot = options.autopilot && !session->m_Script;
    session->m_Control = session->m_Script ? static_cast<ICarControl*>(session->m_Script.get())
                         : session->m_Autopilot || !options.zeroControlWithoutScript ? nullptr
                                                                                      : &session->m_Zero;
    GameController::SetPlayerControlOverride(session->m_Control);
    s_Session = Ref<RunSession>(session);
    s_LastReport = NoCarReport();
    // Added on every start (a section of the same name is replaced), so a report cleared
    // between runs gets it back.
    RunReport::AddSection("player", [] {
        if (RunSession* s = s_Session.Get()) return s->ReportJson();
        return s_LastReport;
    });
    LevelReport::BeginRun();
    return true;
}

bool RunSession::End(std::string& error) {
    RunSession* s = s_Session.Get();
    if (!s) return true;
    s_LastReport = s->ReportJson();
    if (s->m_Telemetry.Close()) return true;
    error = s->m_Telemetry.writeError();
    return false;
}

RunSession* RunSession::Current() { return s_Session.Get(); }

CarController* RunSession::PlayerCar() {
    if (GameController* gc = GameController::Instance())
        if (CarController* car = gc->PlayerCar1.Get())
            if (car->gameObject().activeInHierarchy()) return car;
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Player"))
        if (CarController* car = go->GetComponent<CarController>()) return car;
    return nullptr;
}

std::string RunSession::ReportJson() const {
    if (!m_HadCar) return NoCarReport();
    std::string damage;
    std::string trailer = "null";
    if (CarController* car = PlayerCar()) {
        if (const VehicleDamageController* vdc = car->GetComponent<VehicleDamageController>())
            damage = ", \"damage\": " + DamageJson(*vdc);
        if (const TrailerController* t = car->ConnectedTrailer.Get()) trailer = JsonQuote(t->gameObject().Name());
    }
    return "{\"vehicle\": " + JsonQuote(m_LastVehicle) + ", \"distance_m\": " + JsonNumber(m_Distance, 2) +
           ", \"top_speed_kmh\": " + JsonNumber(m_TopSpeed * 3.6f, 2) + ", \"gear\": " + std::to_string(m_LastGear) +
           ", \"trailer\": " + trailer + damage + "}";
}

void RunSession::Start() { StartCoroutine(EveryPhysicsStep([this] { AfterPhysicsStep(); })); }

void RunSession::FixedUpdate() {
    CarController* car = PlayerCar();
    if (!car) {
        // A menu has no car, and that is fine; a script or a telemetry file wanted one.
        if (!m_LoggedNoCar && (m_Script || m_Telemetry.isOpen()))
            Debug::LogError("RunSession: the scene \"{0}\" has no player car for the control script or the telemetry",
                            SceneManager::GetActiveScene() ? SceneManager::GetActiveScene()->name() : std::string());
        m_LoggedNoCar = true;
        if (m_Script) m_Script->TakeCommands();  // commands due without a car are dropped
        return;
    }
    if (m_Autopilot) HandToAutopilot(*car);
    // Should anything else have taken the car since its binding, take it back.
    if (m_Control && car->CarControl() != m_Control) GameController::ApplyPlayerControlOverride(car);
    if (!m_Script) return;
    for (ControlCommand c : m_Script->TakeCommands()) {
        switch (c) {
            case ControlCommand::NextGear: car->NextGear(); break;
            case ControlCommand::PrevGear: car->PrevGear(); break;
            case ControlCommand::ResetCar: car->ResetVehicle(); break;
            case ControlCommand::Trailer: car->TryConnectDisconnectTrailer(); break;
            // The light commands reach the car's lamps as the light keys do; a car without
            // lighting ignores them.
            case ControlCommand::SwitchLights:
                if (CarLighting* l = car->GetComponent<CarLighting>()) l->SwitchMainLights();
                break;
            case ControlCommand::LeftTurn:
                if (CarLighting* l = car->GetComponent<CarLighting>()) l->TurnsEnable(TurnsStates::Left);
                break;
            case ControlCommand::RightTurn:
                if (CarLighting* l = car->GetComponent<CarLighting>()) l->TurnsEnable(TurnsStates::Right);
                break;
            case ControlCommand::AlarmTurn:
                if (CarLighting* l = car->GetComponent<CarLighting>()) l->TurnsEnable(TurnsStates::Alarm);
                break;
        }
    }
}

void RunSession::HandToAutopilot(CarController& car) {
    if (car.GetComponent<RaceAIControl>()) return;
    AIPath* path = nullptr;
    if (GameObject* named = GameObject::Find("AutopilotPath")) path = named->GetComponent<AIPath>();
    if (!path) path = AIPath::FirstPath();
    if (!path || !path->gameObject().activeInHierarchy()) {
        if (!m_LoggedNoPath)
            Debug::LogError("RunSession: --autopilot found no AIPath in the scene; {0} stands", car.gameObject().Name());
        m_LoggedNoPath = true;
        return;
    }
    // The driver binds the car in its own start, before the next physics step; the player's
    // input cannot take a car back from a driver that follows a path.
    RaceAIControl* driver = car.gameObject().AddComponent<RaceAIControl>();
    driver->AIPath = Ref<AIPath>(path);
    Debug::Log("RunSession: autopilot drives {0} along {1}", car.gameObject().Name(), path->gameObject().Name());
}

void RunSession::AfterPhysicsStep() {
    CarController* car = PlayerCar();
    if (!car) return;
    float speed = car->CurrentSpeed();
    if (std::isfinite(speed)) {
        m_Distance += speed * Time::fixedDeltaTime();
        m_TopSpeed = std::max(m_TopSpeed, speed);
    }
    m_LastVehicle = car->VehicleName;
    m_LastGear = car->CurrentGear();
    m_HadCar = true;
    m_Telemetry.Write(Time::fixedTime(), *car);
}

void RunSession::OnDestroy() {
    s_LastReport = ReportJson();
    m_Telemetry.Close();
    // No car keeps reading a control source that is going away.
    if (GameController::PlayerControlOverride() == m_Control) GameController::SetPlayerControlOverride(nullptr);
    if (CarController* car = PlayerCar()) car->Seat().Release(m_Control);
}


} // namespace tg
