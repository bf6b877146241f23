#pragma once
// A headless world for the game controller and the player rig: a content folder written by the
// fixture (settings, two rig templates, a car and a non-car vehicle template, and one scene per
// test), no physics, and frames driven with key events.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "game/rig/InitializePlayer.h"
#include "support/EngineWorld.h"

namespace tg::testing {

// A rig part that records every binding it receives, in order, as "part>vehicle object".
class RecordingPart final : public InitializePlayer {
    TG_COMPONENT(RecordingPart)
public:
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    bool Initialize(VehicleController* vehicle) override;
};

inline std::string CarObject(const std::string& name, const std::string& vehicleName, float x,
                             const std::string& tag = "Untagged", const std::string& type = "CarController") {
    // Scene paths start at the root's name; in a template "COM" is relative to the root.
    std::string com = name.empty() ? "COM" : name + "/COM";
    return "{\"name\": \"" + (name.empty() ? vehicleName : name) + "\", \"tag\": \"" + tag +
           "\", \"layer\": 8, \"position\": [" + std::to_string(x) +
           ", 0, 0], \"components\": [{\"type\": \"Rigidbody\", \"mass\": 1000},"
           " {\"type\": \"MeshFilter\", \"generator\": {\"kind\": \"box\", \"size\": [1.8, 1.4, 4]}},"
           " {\"type\": \"MeshRenderer\"},"
           " {\"type\": \"" + type + "\", \"VehicleName\": \"" + vehicleName + "\", \"COM\": \"" + com + "\"}],"
           " \"children\": [{\"name\": \"COM\", \"position\": [0, 0.3, 0]}]}";
}

class GameWorld : public EngineWorld {
public:
    // Per process: ctest runs the tests of this binary in parallel processes.
    static std::string Root() { return ::testing::TempDir() + "/tg_game_content_" + std::to_string(getpid()); }

    static void Write(const std::string& rel, const std::string& text) {
        std::filesystem::path p = std::filesystem::path(Root()) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }

    static void SetUpTestSuite() {
        std::filesystem::remove_all(Root());
        Write("build.json", "{\"scenes\": []}");
        Write("resources/Settings.json",
              "{\"type\": \"Settings\", \"fields\": {\"GameSettings\": \"asset:GameSettings\","
              " \"ResourcesSettings\": \"asset:ResourcesSettings\"}}");
        // A vehicle that is not a car comes first: spawning must pass over it.
        Write("resources/GameSettings.json",
              "{\"type\": \"GameSettings\", \"fields\": {\"AvailableVehicles\": [\"template:vehicles/trailer\","
              " \"template:vehicles/hatch\", \"template:vehicles/coupe\"]}}");
        Write("resources/ResourcesSettings.json",
              "{\"type\": \"ResourcesSettings\", \"fields\": {\"PlayerControllerPrefab\": \"template:rigs/desk\","
              " \"PlayerControllerPrefab_ForMobile\": \"template:rigs/mobile\"}}");
        // The two rigs differ in their parts' names, so a test can tell which one was made.
        for (auto [rig, prefix] : {std::pair{"desk", ""}, std::pair{"mobile", "Touch"}}) {
            std::string first = std::string(prefix) + "First", second = std::string(prefix) + "Second";
            Write(std::string("templates/rigs/") + rig + ".json",
                  std::string("{\"objects\": [{\"name\": \"Rig_") + rig +
                      "\", \"components\": [{\"type\": \"PlayerController\", \"InitializeObjects\": [\"" + first +
                      ":RecordingPart\", \"" + second + ":RecordingPart\"]}], \"children\": [{\"name\": \"" + first +
                      "\", \"components\": [{\"type\": \"RecordingPart\"}]}, {\"name\": \"" + second +
                      "\", \"components\": [{\"type\": \"RecordingPart\"}]}]}]}");
        }
        Write("templates/vehicles/hatch.json", "{\"objects\": [" + CarObject("", "Hatch", 0) + "]}");
        Write("templates/vehicles/coupe.json", "{\"objects\": [" + CarObject("", "Coupe", 0) + "]}");
        Write("templates/vehicles/trailer.json",
              "{\"objects\": [" + CarObject("", "Trailer", 0, "Untagged", "VehicleController") + "]}");
    }

protected:
    void SetUp() override {
        StartEngine({.scene = "", .contentRoot = Root()});
        Prefs::DeleteAll();
        RecordingPart::Calls().clear();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Root()); }

    void TearDown() override {
        Prefs::DeleteAll();
        StopEngine();
    }

    // Writes scenes/NAME.json with these root objects and loads it.
    void LoadScene(const std::string& name, const std::vector<std::string>& objects) {
        std::string text = "{\"objects\": [";
        for (size_t i = 0; i < objects.size(); ++i) text += (i ? ", " : "") + objects[i];
        Write("scenes/" + name + ".json", text + "]}");
        std::string error;
        ASSERT_TRUE(SceneManager::LoadSceneNow(name, &error)) << error;
    }

    // One frame with these keys pressed at its start (and released before the next).
    void Frame(std::initializer_list<KeyCode> keys = {}) {
        Input::BeginFrame();
        for (KeyCode k : keys) {
            InputEvent e;
            e.kind = InputEvent::Kind::KeyDown;
            e.key = k;
            Input::Apply(e);
        }
        Input::EndFrame(1.0f / 50.0f);
        engine->Frame(1.0f / 50.0f);
        if (keys.size() == 0) return;
        Input::BeginFrame();
        for (KeyCode k : keys) {
            InputEvent e;
            e.kind = InputEvent::Kind::KeyUp;
            e.key = k;
            Input::Apply(e);
        }
        Input::EndFrame(1.0f / 50.0f);
        engine->Frame(1.0f / 50.0f);
    }
};

} // namespace tg::testing
