// The two small scene helpers of vehicles and props: a body's centre of mass put in place, and an
// object kept facing another.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/core/Log.h"
#include "vehicle/LookAtComponent.h"
#include "vehicle/SetCOMRB.h"

namespace tg::testing {
namespace {

// Checks two components by letting the scene run and reading the outcome from bodies and
// transforms. The centre-of-mass test simulates one object with a body and one without, side by
// side; the facing test runs a frame, measures the looker's axes, moves the target and measures
// again.
class PropHelpers : public DrivingWorld {};

TEST_F(PropHelpers, SetCOMRBPlacesTheCentreOfMassOrSaysThereIsNoBody) {
    GameObject* drum = GameObject::Create("Drum");
    drum->AddComponent<Rigidbody>();
    drum->AddComponent<SetCOMRB>()->ComPos = {0, -0.2f, 0.1f};
    GameObject* sign = GameObject::Create("Sign");
    sign->AddComponent<SetCOMRB>();
    // Recording starts before the first simulated step, so the error is caught when the component
    // first runs.
    LogRecorder log;
    Simulate(0.1f);
    EXPECT_EQ(drum->GetComponent<Rigidbody>()->centerOfMass(), (Vector3{0, -0.2f, 0.1f}));
    EXPECT_NE(drum->GetComponent<SetCOMRB>(), nullptr);
    EXPECT_TRUE(log.Contains("[Sign.SetCOMRB] Without Rigidbody"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(sign->GetComponent<SetCOMRB>(), nullptr) << "removed itself";
    Simulate(0.5f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "said once";
}

struct LookCase {
    const char* name;
    Direction up;
    Vector3 target;     // the looker stands at the origin
    Vector3 expectedUp; // where the looker's own up ends
};

TEST_F(PropHelpers, LookAtComponentFacesItsTargetWithTheChosenUp) {
    // In each row the up hint is perpendicular to the direction of the target, so the looker's own
    // up can match it exactly.
    const LookCase cases[] = {
        {"ahead, world up", Direction::up, {0, 0, 10}, {0, 1, 0}},
        {"to the right, world up", Direction::up, {10, 0, 0}, {0, 1, 0}},
        {"ahead, up hint down: upside down", Direction::down, {0, 0, 10}, {0, -1, 0}},
        {"ahead, up hint right: on its side", Direction::right, {0, 0, 10}, {1, 0, 0}},
        {"straight above, up hint back", Direction::back, {0, 10, 0}, {0, 0, -1}},
    };
    // The table is indexed by the enum's value, so its order has to match the order of Direction.
    EXPECT_EQ(LookAtComponent::Directions[static_cast<int>(Direction::left)], (Vector3{-1, 0, 0}));
    EXPECT_EQ(LookAtComponent::Directions[static_cast<int>(Direction::forward)], (Vector3{0, 0, 1}));
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* target = GameObject::Create("Target");
        target->transform().SetPosition(c.target);
        GameObject* looker = GameObject::Create("Looker");
        auto* look = looker->AddComponent<LookAtComponent>();
        look->LookAtTransform = Ref<Transform>(&target->transform());
        look->UpWorld = c.up;
        engine->Frame(kStep);
        // With the looker at the origin, the target's position is also the direction to it; Angle
        // ignores the length.
        EXPECT_LT(Vector3::Angle(looker->transform().forward(), c.target), 0.01f);
        EXPECT_LT(Vector3::Angle(looker->transform().up(), c.expectedUp), 0.01f);
        // It follows the target as it moves.
        target->transform().SetPosition(c.target + Vector3{0, 0, 5});
        engine->Frame(kStep);
        // Only forward is checked after the move: in the last row the target goes to (0, 10, 5),
        // where the back hint is no longer perpendicular and up must tilt away from it.
        EXPECT_LT(Vector3::Angle(looker->transform().forward(), c.target + Vector3{0, 0, 5}), 0.01f);
        DestroyImmediate(target);
        DestroyImmediate(looker);
    }
}

}  // namespace
}  // namespace tg::testing
