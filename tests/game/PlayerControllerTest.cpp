/*
 * Binds a player rig to a vehicle in four ways: to one that is not a car, to null, to a second car
 * after a first, and through the TargetVehicle written in a scene. Each test loads its own scene
 * through the fixture, takes a rig from a template or from that scene, binds it, and reads back
 * the rig's accessors. The parts log to a static list that the fixture clears before each test, so
 * the entries belong to one test.
 */
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "game/PlayerController.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleController.h"

namespace tg::testing {
namespace {

// The expectation on the template does not stop the helper, so a failed load comes back as null
// and callers assert on the result before using it.
PlayerController* MakeRig(const std::string& name = "rigs/desk") {
    GameObject* t = Resources::LoadTemplate(name);
    EXPECT_NE(t, nullptr);
    GameObject* go = t ? Instantiate(*t) : nullptr;
    return go ? go->GetComponent<PlayerController>() : nullptr;
}

TEST_F(GameWorld, BindingToAVehicleThatIsNotACarBindsEveryPartToIt) {
    LoadScene("bind_trailer", {CarObject("Trailer_0", "Trailer", 0, "Untagged", "VehicleController")});
    VehicleController* trailer = GameObject::Find("Trailer_0")->GetComponent<VehicleController>();
    PlayerController* rig = MakeRig();
    ASSERT_NE(rig, nullptr);

    EXPECT_TRUE(rig->Initialize(trailer));
    EXPECT_TRUE(rig->IsInitialized());
    EXPECT_EQ(rig->Vehicle(), trailer);
    EXPECT_EQ(rig->Car(), nullptr);
    // The order must follow InitializeObjects in the desk template, First before Second.
    EXPECT_EQ(RecordingPart::Calls(), (std::vector<std::string>{"First>Trailer_0", "Second>Trailer_0"}));
    for (auto& part : rig->InitializeObjects) {
        EXPECT_EQ(part->Vehicle(), trailer);
        EXPECT_EQ(part->Car(), nullptr);
    }
}

TEST_F(GameWorld, BindingToNoVehicleLogsOnceAndRemovesTheRigUntouched) {
    LoadScene("bind_none", {});
    PlayerController* rig = MakeRig();
    ASSERT_NE(rig, nullptr);
    // Fetched before the call, since the rig must not be used to reach its object once the failed
    // binding has removed it.
    GameObject* rigObject = &rig->gameObject();
    LogRecorder log;

    EXPECT_FALSE(rig->Initialize(nullptr));
    EXPECT_FALSE(rigObject->IsAlive()) << "the rig's whole object goes";
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("Error initialize player: Car is null"));
    EXPECT_TRUE(RecordingPart::Calls().empty()) << "the parts are not touched";
}

TEST_F(GameWorld, BindingAgainReplacesTheVehicle) {
    LoadScene("bind_again", {CarObject("Car_0", "Hatch", 0), CarObject("Car_1", "Coupe", 5)});
    auto* a = GameObject::Find("Car_0")->GetComponent<CarController>();
    auto* b = GameObject::Find("Car_1")->GetComponent<CarController>();
    PlayerController* rig = MakeRig();
    ASSERT_NE(rig, nullptr);
    ASSERT_TRUE(rig->Initialize(a));
    ASSERT_TRUE(rig->Initialize(b));
    EXPECT_EQ(rig->Car(), b);
    EXPECT_EQ(rig->Vehicle(), static_cast<VehicleController*>(b));
    // The first binding left its own entries in the list, so the end of it shows what the second
    // one did.
    EXPECT_EQ(RecordingPart::Calls().back(), "Second>Car_1");
}

TEST_F(GameWorld, ARigPlacedInASceneBindsToItsTargetBeforeTheFirstFrame) {
    // No game controller: the rig's own TargetVehicle does the binding.
    LoadScene("bind_target",
              {CarObject("Car_0", "Hatch", 0),
               "{\"name\": \"Rig\", \"components\": [{\"type\": \"PlayerController\", \"TargetVehicle\": \"Car_0\","
               " \"InitializeObjects\": [\"Rig/Part\"]}], \"children\": [{\"name\": \"Part\", \"components\":"
               " [{\"type\": \"RecordingPart\"}]}]}"});
    auto* rig = GameObject::Find("Rig")->GetComponent<PlayerController>();
    EXPECT_FALSE(rig->IsInitialized()) << "unbound until its first frame";
    Frame();
    EXPECT_TRUE(rig->IsInitialized());
    EXPECT_EQ(rig->Car(), GameObject::Find("Car_0")->GetComponent<CarController>());
    // Exactly one entry: the frame bound the part once, not twice.
    EXPECT_EQ(RecordingPart::Calls(), std::vector<std::string>{"Part>Car_0"});
}

} // namespace
} // namespace tg::testing
