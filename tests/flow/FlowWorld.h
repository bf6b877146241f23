#pragma once
// A headless engine over the shipping content with saved progress in memory, for the menu
// components; showrooms are built in code with as many vehicles as a test wants.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "flow/VehicleShowroom.h"
#include "tests/support/EngineWorld.h"

namespace tg::testing {

class FlowWorld : public EngineWorld {
protected:
    void SetUp() override {
        Prefs::UseMemory();
        Application::SetOpenURLEnabled(false);
        StartEngine({.scene = "flow_test", .physics = true});
    }
    void TearDown() override {
        StopEngine();
        Prefs::UseMemory();
    }

    // A showroom of `prices.size()` vehicles, each model an object "Vehicle_i" (hidden), with its
    // buy panel and go-on button; started (its first frame has run).
    template <class Showroom>
    Showroom* MakeShowroom(const std::vector<int>& prices) {
        GameObject* rig = GameObject::Create("Rig");
        rig->SetActive(false);
        auto* s = rig->AddComponent<Showroom>();
        buyPanel = GameObject::Create("Buy_Panel");
        nextBtn = GameObject::Create("Next_btn");
        s->Buy_Panel = Ref<GameObject>(buyPanel);
        s->Next_btn = Ref<GameObject>(nextBtn);
        models.clear();
        for (size_t i = 0; i < prices.size(); ++i) {
            GameObject* m = GameObject::Create("Vehicle_" + std::to_string(i));
            m->SetActive(false);
            models.push_back(m);
            ShowroomVehicle v;
            v.vehicle = Ref<GameObject>(m);
            v.price = prices[i];
            v.speed = 10 * static_cast<int>(i);
            AddRecord(*s, v);
        }
        rig->SetActive(true);
        engine->Frame(1.0f / 60.0f);
        return s;
    }

    // Indices of the models on show.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (size_t i = 0; i < models.size(); ++i)
            if (models[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }

    // One frame with these keys pressed at its start (released before the next).
    void Frame(std::initializer_list<KeyCode> keys = {}) {
        Input::BeginFrame();
        for (KeyCode k : keys) {
            InputEvent e;
            e.kind = InputEvent::Kind::KeyDown;
            e.key = k;
            Input::Apply(e);
        }
        Input::EndFrame(1.0f / 60.0f);
        engine->Frame(1.0f / 60.0f);
        Input::BeginFrame();
        for (KeyCode k : keys) {
            InputEvent e;
            e.kind = InputEvent::Kind::KeyUp;
            e.key = k;
            Input::Apply(e);
        }
        Input::EndFrame(1.0f / 60.0f);
    }

    // An object by path from a root, active or not.
    static GameObject* Obj(const std::string& root, const std::string& path) {
        GameObject* r = GameObject::Find(root);
        Transform* t = r ? r->transform().Find(path) : nullptr;
        return t ? &t->gameObject() : nullptr;
    }

    std::vector<GameObject*> models;
    GameObject* buyPanel = nullptr;
    GameObject* nextBtn = nullptr;

private:
    static void AddRecord(Car_Select& s, const ShowroomVehicle& v) {
        CarPrefab p;
        static_cast<ShowroomVehicle&>(p) = v;
        s.Car_prefabs.push_back(p);
    }
    static void AddRecord(Bike_Select& s, const ShowroomVehicle& v) {
        BikePrefab p;
        static_cast<ShowroomVehicle&>(p) = v;
        s.Bike_prefabs.push_back(p);
    }
};

} // namespace tg::testing
