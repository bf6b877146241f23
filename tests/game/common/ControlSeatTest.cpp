// The car's control seat: who may take it from whom, releasing, and a destroyed holder.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/common/ControlSeat.h"

namespace tg {
namespace {

// Differs from a plain control only in saying that it follows a path, which is what makes the
// player's claim fail in the table below.
class PathDriver final : public PlainCarControl {
public:
    bool FollowsPath() const override { return true; }
};

// One row of the table: the state of the seat, the claim made on it and whether it should succeed.
// When held is false nobody sits down first, and holderClaim is not used.
struct TakeCase {
    const char* name;
    bool held;                 // someone holds the seat before the claim
    ControlClaim holderClaim;  // under this claim
    ControlClaim claim;
    bool ownFollowsPath;       // the car's own source is a path-following driver
    bool taken;
};

TEST(ControlSeat, WhoMayTakeTheSeatFromWhom) {
    const TakeCase cases[] = {
        {"the script takes an empty seat", false, ControlClaim::Own, ControlClaim::Script, false, true},
        {"the script takes the player's car", true, ControlClaim::Player, ControlClaim::Script, false, true},
        {"the script takes a driver's car", true, ControlClaim::Driver, ControlClaim::Script, false, true},
        {"a driver takes the player's car", true, ControlClaim::Player, ControlClaim::Driver, false, true},
        {"a driver does not take the script's car", true, ControlClaim::Script, ControlClaim::Driver, false, false},
        {"the player takes a plain driver's car", true, ControlClaim::Driver, ControlClaim::Player, false, true},
        {"the player does not take the script's car", true, ControlClaim::Script, ControlClaim::Player, false, false},
        {"the player leaves a path-following driver's car", true, ControlClaim::Driver, ControlClaim::Player, true, false},
        {"the player leaves it even before the driver sat", false, ControlClaim::Own, ControlClaim::Player, true, false},
        {"the car's own source takes an empty seat", false, ControlClaim::Own, ControlClaim::Own, false, true},
        {"the car's own source takes nobody's seat", true, ControlClaim::Driver, ControlClaim::Own, false, false},
    };
    // Each row gets a fresh seat and fresh controls, so no row depends on the one before it.
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlSeat seat;
        PlainCarControl before, claimant;
        PathDriver pathDriver;
        PlainCarControl plainOwn;
        if (c.held) {
            ASSERT_TRUE(seat.Take(&before, c.holderClaim));
        }
        // The car's own source is passed along with the claim. It need not be in the seat: a
        // path-following one turns the player away even while the seat is empty.
        const ICarControl* own = c.ownFollowsPath ? static_cast<const ICarControl*>(&pathDriver) : &plainOwn;
        EXPECT_EQ(seat.Take(&claimant, c.claim, own), c.taken);
        // A refused claim must also leave the seat as it was, with the earlier holder or empty.
        // For example, a driver refused by the script's car leaves "before" in place.
        ICarControl* expected = c.taken ? &claimant : (c.held ? &before : nullptr);
        EXPECT_EQ(seat.Holder(), expected);
    }
}

// A release names who is leaving, so a control that has already lost the seat can't throw out its
// successor by releasing late.
TEST(ControlSeat, ReleaseFreesOnlyTheHoldersSeat) {
    ControlSeat seat;
    PlainCarControl script, other;
    seat.Take(&script, ControlClaim::Script);
    seat.Release(&other);
    EXPECT_EQ(seat.Holder(), &script) << "someone else's release leaves the seat alone";
    // Null is not the holder either, so it must not empty an occupied seat.
    seat.Release(nullptr);
    EXPECT_EQ(seat.Holder(), &script);
    seat.Release(&script);
    EXPECT_EQ(seat.Holder(), nullptr);
    // The table refuses a driver while the script holds the seat, so success here shows that the
    // script's claim went away with its holder.
    EXPECT_TRUE(seat.Take(&other, ControlClaim::Driver)) << "a freed seat is anyone's";
}

// Both an engine component and a car control, so it can sit in the seat and also be destroyed
// along with its game object.
class ControlComponent final : public Behaviour, public PlainCarControl {
    TG_COMPONENT(ControlComponent)
};

TEST(ControlSeat, ADestroyedHolderLeavesTheSeatEmpty) {
    // The engine and a scene must exist before the game object is created.
    Engine engine{Engine::Options{}};
    SceneManager::CreateEmptyScene("seat");
    GameObject* go = GameObject::Create("Driver");
    auto* driver = go->AddComponent<ControlComponent>();
    ControlSeat seat;
    seat.Take(driver, ControlClaim::Driver);
    EXPECT_EQ(seat.Holder(), driver);
    // Nobody calls Release here. The seat itself has to notice that its holder is gone, or
    // Holder() would return a dangling pointer.
    DestroyImmediate(go);
    EXPECT_EQ(seat.Holder(), nullptr);
    PlainCarControl player;
    EXPECT_TRUE(seat.Take(&player, ControlClaim::Own)) << "empty again: even the car's own source may sit";
}

} // namespace
} // namespace tg
