#pragma once
// samples/gate, headless with physics and progress in memory: the hatchback drives itself (a
// plain control source with the throttle held) and a test moves it where it needs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EngineWorld.h"
#include "ads/AdsController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/input/Input.h"
#include "flow/Check_Internet.h"
#include "flow/On_trigger_collision.h"
#include "flow/gameover_script.h"
#include "game/GameController.h"
#include "game/common/ICarControl.h"
#include "vehicle/CarController.h"

namespace tg::testing {

class LevelFlowWorld : public EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.physics = true});
        Prefs::UseMemory();
        // Levels stand still without a network route: the tests say which they have.
        Application::SetReachabilityOverride(Application::ReachabilityOverride::Online);
        AdsController::adcounter = 0;
        GameController::SetPlayerControlOverride(&drive);
        Load("samples/gate");
    }
    void TearDown() override {
        GameController::SetPlayerControlOverride(nullptr);
        StopEngine();
        Application::SetReachabilityOverride(Application::ReachabilityOverride::None);
        Prefs::UseMemory();
        AdsController::adcounter = 0;
        gameover_script::gameover_panel_var = 0;
        Check_Internet::Check_internet_var = 0;
    }

    void Load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow(scene, &error)) << error;
    }

    // Puts the player's car at (x, z) on the road heading north before the level's first frame.
    void PlaceCar(float x, float z) {
        GameObject* car = GameObject::Find("Car_0");
        ASSERT_NE(car, nullptr);
        car->transform().SetPosition({x, 0.5f, z});
    }

    // Frames of 1/50 s until `done` holds or `seconds` of game time have passed; false on timeout.
    template <class F>
    bool RunUntil(F done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
            if (done()) return true;
            engine->Frame(0.02f);
        }
        return done();
    }
    void Run(float seconds) { engine->Simulate(seconds, 0.02f); }

    static On_trigger_collision* Gate() { return GameObject::FindObjectOfType<On_trigger_collision>(); }
    static gameover_script* GameOver() { return GameObject::FindObjectOfType<gameover_script>(); }
    // An object of the level by path, active or not.
    static GameObject* Obj(const std::string& path) {
        const size_t slash = path.find('/');
        GameObject* root = GameObject::Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        Transform* t = root->transform().Find(path.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }
    static bool Shown(const std::string& path) {
        GameObject* o = Obj(path);
        return o && o->activeInHierarchy();
    }
    static int Key(const std::string& key) { return Prefs::GetInt(key); }
    static std::string ActiveScene() {
        Scene* s = SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }

    // One frame with these input events at its start; the matching releases come before the next.
    void FrameWith(std::vector<InputEvent> down, std::vector<InputEvent> up = {}) {
        Input::BeginFrame();
        for (const InputEvent& e : down) Input::Apply(e);
        Input::EndFrame(0.02f);
        UISystem::ProcessPointers();
        engine->Frame(0.02f);
        Input::BeginFrame();
        for (const InputEvent& e : up) Input::Apply(e);
        Input::EndFrame(0.02f);
        // The pointers as the next frame starts (a finger that went down and up within the last
        // frame shows its end now).
        UISystem::ProcessPointers();
    }
    // A press and its release of a key or a gamepad button, with `what` filling in which.
    template <class Set>
    void Press(InputEvent::Kind downKind, InputEvent::Kind upKind, Set what) {
        InputEvent down, up;
        down.kind = downKind;
        up.kind = upKind;
        what(down);
        what(up);
        FrameWith({down}, {up});
    }
    void PressKey(KeyCode k) {
        Press(InputEvent::Kind::KeyDown, InputEvent::Kind::KeyUp, [k](InputEvent& e) { e.key = k; });
    }
    void PressPad(GamepadButton b) {
        Press(InputEvent::Kind::GamepadButtonDown, InputEvent::Kind::GamepadButtonUp, [b](InputEvent& e) { e.button = b; });
    }
    // A tap on the button at `path`: pressed in one frame, released in the next (mouse, or a
    // finger in the mobile layout).
    void Tap(const std::string& path) { TapWith(path, Application::isMobilePlatform(), false); }
    // A mouse click or a finger's tap at the middle of the button at `path`, released in the next
    // frame or (`sameFrame`) in the frame it went down.
    void TapWith(const std::string& path, bool finger, bool sameFrame) {
        GameObject* o = Obj(path);
        ASSERT_NE(o, nullptr) << path;
        auto* rt = o->GetComponent<RectTransform>();
        ASSERT_NE(rt, nullptr) << path;
        UISystem::Layout();
        Vector2 c[4];
        rt->GetScreenCorners(c);
        const Vector2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        InputEvent move, down, up;
        move.kind = InputEvent::Kind::MouseMove;
        down.kind = finger ? InputEvent::Kind::FingerDown : InputEvent::Kind::MouseDown;
        up.kind = finger ? InputEvent::Kind::FingerUp : InputEvent::Kind::MouseUp;
        move.position = down.position = up.position = at;
        // A finger comes with no pointer moving before it: only its own down and up.
        std::vector<InputEvent> press = finger ? std::vector<InputEvent>{down} : std::vector<InputEvent>{move, down};
        if (sameFrame) press.push_back(up);
        FrameWith(press);
        if (!sameFrame) FrameWith({up});
    }

    PlainCarControl drive;
};

} // namespace tg::testing
