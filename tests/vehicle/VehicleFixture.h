#pragma once
// Small worlds for the vehicle tests.
//
// DrivetrainWorld: a headless engine without a physics world. A car is built in code with the
// exact designer values a test wants; the test plays the physics itself by writing the body's
// velocity and the wheels' rpm, contact and slip, so each drivetrain rule can be checked step by
// step.
//
// DrivingWorld: the same engine with the Bullet world installed, flat ground or ramps, and the
// shipping car templates, for behaviour that needs real tyres and suspension.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "damage/DamageableObject.h"
#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Renderer.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"
#include "vehicle/GroundConfig.h"
#include "vehicle/IGroundEntity.h"
#include "vehicle/Wheel.h"
#include "support/EngineWorld.h"

namespace tg::testing {

constexpr float kStep = 0.02f;  // s, the physics step of every vehicle test

struct WheelSpec {
    const char* name;
    Vector3 position;      // local to the car root, m
    float steerPercent;
    bool drive;
    bool handBrake;
    float maxBrakeTorque;  // N·m
};

// Four wheels of a front-drive car: front steer and drive, rear carry the handbrake.
inline std::vector<WheelSpec> FrontDriveWheels() {
    return {{"FL", {-0.75f, 0.3f, 1.3f}, 1, true, false, 1000},
            {"FR", {0.75f, 0.3f, 1.3f}, 1, true, false, 1000},
            {"RL", {-0.75f, 0.3f, -1.2f}, 0, false, true, 500},
            {"RR", {0.75f, 0.3f, -1.2f}, 0, false, true, 500}};
}

struct CarSpec {
    EngineConfig engine;
    GearboxConfig gearbox;
    SteerConfig steer;
    std::vector<WheelSpec> wheels = FrontDriveWheels();
    float mass = 1200;
    bool engineDamageable = false;
    Transform* steerWheel = nullptr;  // cockpit steering-wheel model
    float steerWheelMaxAngle = 0;     // deg
};

class DrivetrainWorld : public EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"vehicle_test", TG_SOURCE_DIR "/content", false, kStep});
        Random::InitState(7);
    }

    // Builds the car inactive and then activates it, so every component is in place when the
    // creation calls run (as they are when a template is instantiated).
    CarController* BuildCar(const CarSpec& spec) {
        GameObject* root = GameObject::Create("TestCar");
        root->SetActive(false);
        root->SetLayer(8);
        body = root->AddComponent<Rigidbody>();
        body->SetMass(spec.mass);
        GameObject* com = GameObject::Create("COM", &root->transform());
        com->transform().SetLocalPosition({0, 0.4f, 0.1f});
        GameObject* hull = GameObject::Create("Hull", &root->transform());
        hull->transform().SetLocalPosition({0, 0.6f, 0});
        MeshFilter* mf = hull->AddComponent<MeshFilter>();
        mf->generator.kind = "box";
        mf->generator.size = {1.8f, 0.8f, 4.0f};
        hull->AddComponent<MeshRenderer>();
        if (spec.engineDamageable) {
            GameObject* e = GameObject::Create("Engine", &root->transform());
            enginePart = e->AddComponent<DamageableObject>();
        }
        car = root->AddComponent<CarController>();
        car->Engine = spec.engine;
        car->Gearbox = spec.gearbox;
        car->Steer = spec.steer;
        car->COM = Ref<Transform>(&com->transform());
        if (enginePart) car->EngineDamageableObject = Ref<DamageableObject>(enginePart);
        car->SteerWheel = Ref<Transform>(spec.steerWheel);
        car->SteerWheelMaxAngle = spec.steerWheelMaxAngle;
        GameObject* wheelsRoot = GameObject::Create("Wheels", &root->transform());
        wheels.clear();
        colliders.clear();
        for (const WheelSpec& ws : spec.wheels) {
            GameObject* w = GameObject::Create(ws.name, &wheelsRoot->transform());
            w->transform().SetLocalPosition(ws.position);
            WheelCollider* wc = w->AddComponent<WheelCollider>();
            Wheel* wheel = w->AddComponent<Wheel>();
            wheel->SteerPercent = ws.steerPercent;
            wheel->DriveWheel = ws.drive;
            wheel->HandBrakeWheel = ws.handBrake;
            wheel->MaxBrakeTorque = ws.maxBrakeTorque;
            GameObject* view = GameObject::Create("View", &w->transform());
            wheel->WheelView = Ref<Transform>(&view->transform());
            car->Wheels.push_back(Ref<Wheel>(wheel));
            wheels.push_back(wheel);
            colliders.push_back(wc);
        }
        car->SetCarControl(&control);
        root->SetActive(true);
        return car;
    }

    // Physics stand-ins: what the world would report after a step.
    void SetWheelRpm(float rpm) {
        for (WheelCollider* wc : colliders) wc->m_Rpm = rpm;
    }
    void SetDriveWheelRpm(float rpm) {
        for (size_t i = 0; i < wheels.size(); ++i)
            if (wheels[i]->DriveWheel) colliders[i]->m_Rpm = rpm;
    }
    void SetGrounded(bool grounded, float forwardSlip = 0, float sidewaysSlip = 0) {
        for (WheelCollider* wc : colliders) {
            wc->m_Grounded = grounded;
            wc->m_Hit = WheelHit{};
            wc->m_Hit.forwardSlip = forwardSlip;
            wc->m_Hit.sidewaysSlip = sidewaysSlip;
        }
    }
    // Body velocity in the car's own axes (x right, z forward), m/s.
    void SetLocalVelocity(Vector3 local) { body->SetVelocity(car->transform().TransformDirection(local)); }

    // Exactly n physics steps (frames of a quarter step, so none runs two).
    void Steps(int n) {
        const uint64_t target = engine->fixedStepCount() + static_cast<uint64_t>(n);
        while (engine->fixedStepCount() < target) engine->Frame(kStep * 0.25f);
    }

    PlainCarControl control;
    CarController* car = nullptr;
    Rigidbody* body = nullptr;
    DamageableObject* enginePart = nullptr;
    std::vector<Wheel*> wheels;
    std::vector<WheelCollider*> colliders;
};

// Records every event a car raises.
struct CarEventRecorder {
    explicit CarEventRecorder(CarController* c) : car(c) {
        car->OnChangeGearAction.Subscribe(this, [this](int g) { gears.push_back(g); });
        car->BackFireAction.Subscribe(this, [this] { ++backfires; });
    }
    ~CarEventRecorder() {
        car->OnChangeGearAction.Unsubscribe(this);
        car->BackFireAction.Unsubscribe(this);
    }
    CarController* car;
    std::vector<int> gears;
    int backfires = 0;
};

class DrivingWorld : public EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"driving_test", TG_SOURCE_DIR "/content", true, kStep});
        Random::InitState(7);
    }

    // A static box whose top face is at `topY`, optionally carrying a surface.
    GameObject* Ground(Vector3 size, Vector3 centre = {0, 0, 0}, GroundConfig* surface = nullptr, float pitchDeg = 0) {
        GameObject* g = GameObject::Create("Ground");
        g->SetLayer(9);
        g->transform().SetPositionAndRotation(centre, Quaternion::Euler(pitchDeg, 0, 0));
        BoxCollider* box = g->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetCenter({0, -size.y * 0.5f, 0});
        if (surface) g->AddComponent<ObjectGroundEntity>()->GroundConfig = Ref<GroundConfig>(surface);
        return g;
    }

    CarController* SpawnCar(const std::string& templateName, Vector3 position = {0, 0.05f, 0}, float yawDeg = 0) {
        GameObject* t = Resources::LoadTemplate(templateName);
        if (!t) return nullptr;
        GameObject* go = Instantiate(*t, position, Quaternion::Euler(0, yawDeg, 0));
        CarController* c = go ? go->GetComponent<CarController>() : nullptr;
        if (c) c->SetCarControl(&control);
        return c;
    }

    void Simulate(float seconds) { engine->Simulate(seconds, kStep); }
    // Runs until `done` holds or `maxSeconds` pass; returns the seconds taken (or maxSeconds).
    template <class F>
    float RunUntil(F done, float maxSeconds) {
        float t = 0;
        while (t < maxSeconds && !done()) {
            engine->Frame(kStep);
            t += kStep;
        }
        return t;
    }

    PlainCarControl control;
};

} // namespace tg::testing
