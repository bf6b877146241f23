#pragma once
// A small world for the player's rig: a headless engine with an empty scene, crisp input axes
// (keys reach ±1 at once) and frames driven with input events.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/UISystem.h"
#include "support/EngineWorld.h"

namespace tg::testing {

inline InputSettings CrispLayout() {
    InputSettings s = InputSettings::DefaultLayout();
    for (AxisBinding& a : s.axes) {
        a.sensitivity = 1e6f;
        a.gravity = 1e6f;
        a.snap = true;
    }
    return s;
}

inline InputEvent Key(KeyCode k, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = k;
    return e;
}

inline InputEvent Finger(InputEvent::Kind kind, int id, Vector2 pos) {
    InputEvent e;
    e.kind = kind;
    e.fingerId = id;
    e.position = pos;
    return e;
}

inline InputEvent Mouse(InputEvent::Kind kind, Vector2 pos, int button = 0) {
    InputEvent e;
    e.kind = kind;
    e.position = pos;
    e.mouseButton = button;
    return e;
}

class RigWorld : public EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"rig_test"});
        Input::SetSettings(CrispLayout());
    }

    // One frame of `dt` seconds with these device events delivered at its start.
    void Frame(std::initializer_list<InputEvent> events = {}, float dt = 1.0f / 50.0f) {
        Input::BeginFrame();
        for (const InputEvent& e : events) Input::Apply(e);
        Input::EndFrame(dt);
        UISystem::ProcessPointers();
        engine->Frame(dt);
    }
    void Frames(int n, float dt = 1.0f / 50.0f) {
        for (int i = 0; i < n; ++i) Frame({}, dt);
    }

};

}  // namespace tg::testing
