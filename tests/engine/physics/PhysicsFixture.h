#pragma once
// A small physics world for tests: an engine with an empty scene and the Bullet world installed,
// helpers that build boxes, ground and a four-wheel test car in code, and Simulate(seconds).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "tests/support/EngineWorld.h"

namespace tg::test {

// A 1200 kg car: a 1.8 × 0.5 × 4.2 m body box, wheels of radius 0.34 m at (±0.8, 0, ±1.3) with
// 0.2 m of travel, resting at half travel with its root 0.24 m above flat ground.
struct TestCar {
    GameObject* root = nullptr;
    Rigidbody* rb = nullptr;
    WheelCollider* wheels[4] = {};  // FL, FR, RL, RR
    static constexpr float kRadius = 0.34f;
    static constexpr float kTravel = 0.2f;
    static constexpr float kRestHeight = kRadius - 0.5f * kTravel;  // root above the ground at rest

    void Brake(float torque) { for (auto* w : wheels) w->brakeTorque = torque; }
    void Drive(float torque) { for (int i = 2; i < 4; ++i) wheels[i]->motorTorque = torque; }
    void Steer(float deg) { for (int i = 0; i < 2; ++i) wheels[i]->steerAngle = deg; }
    float Speed() const { return rb->velocity().Magnitude(); }
};

class PhysicsFixture : public ::tg::testing::EngineWorld {
protected:
    void SetUp() override { StartEngine({.scene = "physics-test", .physics = true}); }

    // One physics step per frame.
    void Simulate(float seconds) { engine->Simulate(seconds, 0.02f); }
    // Steps until `seconds` have passed, calling `each` after every step.
    void SimulateEach(float seconds, const std::function<void()>& each) {
        int steps = static_cast<int>(seconds / 0.02f + 0.5f);
        for (int i = 0; i < steps; ++i) {
            engine->Frame(0.02f);
            each();
        }
    }

    GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, float mass, Quaternion rot = Quaternion::Identity(),
                    float friction = 0.6f) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPositionAndRotation(pos, rot);
        auto* c = go->AddComponent<BoxCollider>();
        c->SetSize(size);
        PhysicMaterial m;
        m.dynamicFriction = m.staticFriction = friction;
        c->SetMaterial(m);
        if (mass > 0) go->AddComponent<Rigidbody>()->SetMass(mass);
        return go;
    }

    GameObject* Ground(float friction = 1.0f, float size = 400.0f) {
        GameObject* g = Box("Ground", {0, -0.5f, 0}, {size, 1.0f, size}, 0, Quaternion::Identity(), friction);
        g->SetLayer(9);
        return g;
    }

    // The test car, placed with its root at `pos` (rest height above the ground is kRestHeight).
    TestCar Car(Vector3 pos, Quaternion rot = Quaternion::Identity(), WheelFrictionCurve forward = {},
                WheelFrictionCurve sideways = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}) {
        TestCar car;
        car.root = GameObject::Create("TestCar");
        car.root->SetLayer(8);
        car.root->transform().SetPositionAndRotation(pos, rot);
        auto* body = car.root->AddComponent<BoxCollider>();
        body->SetCenter({0, 0.45f, 0});
        body->SetSize({1.8f, 0.5f, 4.2f});
        car.rb = car.root->AddComponent<Rigidbody>();
        car.rb->SetMass(1200);
        car.rb->SetCenterOfMass({0, 0.3f, 0});
        const Vector3 corners[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create(names[i], &car.root->transform());
            w->SetLayer(14);
            w->transform().SetLocalPosition(corners[i]);
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = TestCar::kRadius;
            wc->suspensionDistance = TestCar::kTravel;
            wc->mass = 20;
            wc->suspensionSpring = {35000, 4500, 0.5f};
            wc->forwardFriction = forward;
            wc->sidewaysFriction = sideways;
            wc->ConfigureVehicleSubsteps(40, 13, 8);
            car.wheels[i] = wc;
        }
        return car;
    }
};

// Records the contact and trigger calls its object receives.
class ContactRecorder : public Behaviour {
    TG_COMPONENT(ContactRecorder)
public:
    int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerExits = 0, jointBreaks = 0;
    Collision lastEnter, lastStay, lastExit;
    Collider* lastTrigger = nullptr;
    void OnCollisionEnter(const Collision& c) override { ++enters; lastEnter = c; }
    void OnCollisionStay(const Collision& c) override { ++stays; lastStay = c; }
    void OnCollisionExit(const Collision& c) override { ++exits; lastExit = c; }
    void OnTriggerEnter(Collider& o) override { ++triggerEnters; lastTrigger = &o; }
    void OnTriggerExit(Collider&) override { ++triggerExits; }
    void OnJointBreak(float) override { ++jointBreaks; }
};

} // namespace tg::test
