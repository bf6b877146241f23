// Car lights on the shipping hatchback: headlight, brake and reversing lamps, blinking signals,
// soft fades, broken lamps and a chained trailer's lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/render/Renderer.h"
#include "engine/physics/Rigidbody.h"
#include "feedback/CarLighting.h"
#include "feedback/LightObject.h"
#include "vehicle/VehicleFixture.h"

using namespace tg;
using namespace tg::testing;

namespace {

using Event = std::pair<CarLightType, bool>;

// Spawns shipping hatchbacks into a drivetrain world and compares lamp states and recorded events
// with what each command should give. A test takes a car from SpawnCar, optionally hooks Record to
// it, issues commands and lets time pass with Frame or Advance. Recording has to start before the
// commands under test, because earlier events are not kept.
class CarLightingTest : public DrivetrainWorld {
protected:
    void TearDown() override {
        // The handlers write into lists owned by this fixture, so they come off while the cars
        // still exist, before the base class takes the world down.
        for (auto& [l, _] : recorded) l->OnSetActiveLight.Unsubscribe(this);
        DrivetrainWorld::TearDown();
    }
    // A hatchback from the template, held still (no gravity in this world), its drivetrain off so
    // a test writes the brake and the gear itself. Its lamps are sorted before the first frame.
    CarLighting* SpawnCar(Vector3 at = {}) {
        GameObject* go = Instantiate(*Resources::LoadTemplate("cars/hatchback"), at, Quaternion::Identity());
        CarController* c = go->GetComponent<CarController>();
        // The controller goes off before the first frame runs, so its own update gets no chance to
        // overwrite the brake or gear a test sets.
        c->SetEnabled(false);
        CarLighting* l = go->GetComponent<CarLighting>();
        Frame();
        return l;
    }
    void Frame() { engine->Frame(kStep); }
    void Advance(float seconds) {
        // The small slack absorbs rounding in the summed t, which could otherwise run one extra
        // frame. A time that is not a whole number of steps is rounded up to the next frame.
        for (float t = 0; t < seconds - 1e-4f; t += kStep) Frame();
    }
    std::vector<Event>& Record(CarLighting* l) {
        std::vector<Event>& events = recorded.emplace_back(l, std::vector<Event>{}).second;
        // The fixture's address is the subscription key, and TearDown uses the same key to
        // unsubscribe.
        l->OnSetActiveLight.Subscribe(this, [&events](CarLightType k, bool on) { events.emplace_back(k, on); });
        return events;
    }
    // An empty list counts as a failure for either value of on. std::all_of alone returns true for
    // an empty range, so a car with no lamps of a kind would pass each check.
    static bool AllOn(const std::vector<Ref<LightObject>>& lamps, bool on) {
        return !lamps.empty() && std::all_of(lamps.begin(), lamps.end(), [on](const Ref<LightObject>& l) { return l->LightIsOn == on; });
    }
    // Pairs each recorded lighting with its events, which tells TearDown where to unsubscribe.
    std::vector<std::pair<CarLighting*, std::vector<Event>>> recorded;
};

TEST_F(CarLightingTest, EveryKindOfLampIsFoundOnTheShippingCar) {
    CarLighting* l = SpawnCar();
    EXPECT_EQ(l->MainLights.size(), 4u) << "two headlights and two tail lamps";
    EXPECT_EQ(l->BrakeLights.size(), 2u);
    EXPECT_EQ(l->ReverseLights.size(), 2u);
    EXPECT_EQ(l->LeftTurnLights.size(), 2u);
    EXPECT_EQ(l->RightTurnLights.size(), 2u);
    EXPECT_EQ(l->_Car(), l->GetComponent<CarController>());
    EXPECT_TRUE(AllOn(l->MainLights, false)) << "nothing is lit at the start";
}

TEST_F(CarLightingTest, LeftSignalBlinksHalfASecondOnAndOffUntilPressedAgain) {
    CarLighting* l = SpawnCar();
    std::vector<Event>& events = Record(l);
    l->TurnsEnable(TurnsStates::Left);
    EXPECT_TRUE(AllOn(l->LeftTurnLights, true));
    EXPECT_TRUE(AllOn(l->RightTurnLights, false));
    // Sampled in the middle of each half period, over two periods.
    std::vector<bool> seen;
    // Samples fall at about 0.24, 0.74, 1.24 and 1.74 s, far from the switches at 0.5, 1.0 and 1.5
    // s, so a frame of drift cannot flip a result.
    Advance(0.24f);
    for (int half = 0; half < 4; ++half) {
        seen.push_back(l->LeftTurnLights[0]->LightIsOn);
        Advance(0.5f);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
    l->TurnsEnable(TurnsStates::Left);
    EXPECT_EQ(l->CurrentTurnsState, TurnsStates::Off);
    // The second press came at about 2.24 s, in a lit half. A blink still running would be lit
    // again at 3.44 s, the seventh half period, so darkness here shows that it stopped.
    Advance(1.2f);
    EXPECT_TRUE(AllOn(l->LeftTurnLights, false)) << "the second press stops the blink";
    // The blink flips the lamps several times, yet only the two presses raise events: one on, one
    // off.
    EXPECT_EQ(events, (std::vector<Event>{{CarLightType::TurnLeft, true}, {CarLightType::TurnLeft, false}}));
}

TEST_F(CarLightingTest, HazardsTakeOverFromTheLeftSignalAndOffRaisesNoEvent) {
    CarLighting* l = SpawnCar();
    std::vector<Event>& events = Record(l);
    l->TurnsEnable(TurnsStates::Left);
    Advance(0.6f);  // left lamps in their dark half
    l->TurnsEnable(TurnsStates::Alarm);
    EXPECT_EQ(l->ActiveTurns.size(), 4u);
    // The left lamps were dark at 0.6 s, so being lit here means the hazards restart the blink in
    // its lit half instead of carrying on with the old phase.
    EXPECT_TRUE(AllOn(l->LeftTurnLights, true));
    EXPECT_TRUE(AllOn(l->RightTurnLights, true)) << "all four blink together";
    Advance(0.5f);
    EXPECT_TRUE(AllOn(l->LeftTurnLights, false));
    EXPECT_TRUE(AllOn(l->RightTurnLights, false));
    // A full second after the hazards began the lamps are due to be lit again, which gives the Off
    // command lit lamps to put out.
    Advance(0.5f);
    l->TurnsEnable(TurnsStates::Off);
    EXPECT_TRUE(AllOn(l->LeftTurnLights, false));
    EXPECT_TRUE(AllOn(l->RightTurnLights, false));
    EXPECT_EQ(events, (std::vector<Event>{{CarLightType::TurnLeft, true}, {CarLightType::TurnRight, true}}))
        << "switching to hazards or to off reports no lamp going off";
}

TEST_F(CarLightingTest, BrakingInReverseLightsBothUntilTheGearLeavesReverse) {
    CarLighting* l = SpawnCar();
    CarController* car = l->_Car();
    car->CurrentBrake = 0.7f;
    // The shift timer is cleared by hand before each gear change, since the controller that runs
    // the drivetrain is disabled.
    car->ChangeGearTimer = 0;
    car->PrevGear();
    ASSERT_EQ(car->CurrentGear(), -1);
    // The brake and gear were written directly, with no call to the lighting. It picks them up by
    // itself during the frame.
    Frame();
    EXPECT_TRUE(l->InBrake);
    EXPECT_TRUE(AllOn(l->BrakeLights, true));
    EXPECT_TRUE(AllOn(l->ReverseLights, true));
    car->ChangeGearTimer = 0;
    car->NextGear();
    ASSERT_EQ(car->CurrentGear(), 0);
    Frame();
    EXPECT_TRUE(AllOn(l->ReverseLights, false));
    EXPECT_TRUE(AllOn(l->BrakeLights, true));
    car->CurrentBrake = 0;
    Frame();
    EXPECT_TRUE(AllOn(l->BrakeLights, false));
    // A hard lamp wears its lit material in the glass slot only while lit.
    LightObject* brake = l->BrakeLights[0].Get();
    const auto& slot = brake->GetComponent<MeshRenderer>()->materials[1];
    EXPECT_NE(slot, brake->OnLightMaterial.get());
    car->CurrentBrake = 1;
    Frame();
    // The slot is read through the renderer again, so the check holds even if lighting the lamp
    // replaced the list of materials.
    EXPECT_EQ(brake->GetComponent<MeshRenderer>()->materials[1], brake->OnLightMaterial.get());
}

TEST_F(CarLightingTest, SoftHeadlightFadesOnInATenthAndOffInHalfASecond) {
    CarLighting* l = SpawnCar();
    LightObject* head = nullptr;
    // Hard lamps share this list, so the loop looks for a soft one; the assertion below stops the
    // test if there is none.
    for (auto& lamp : l->MainLights)
        if (lamp->IsSoftSwitch) head = lamp.Get();
    ASSERT_NE(head, nullptr);
    // The speeds are fractions of the fade per second: 10 gives 1/10 = 0.1 s to full, 2 gives 1/2
    // = 0.5 s to dark. The waits below rely on both.
    ASSERT_FLOAT_EQ(head->OnSwitchSpeed, 10);
    ASSERT_FLOAT_EQ(head->OffSwitchSpeed, 2);
    EXPECT_EQ(head->GetComponent<MeshRenderer>()->materials[1], head->OnLightMaterial.get())
        << "a soft lamp always wears its lit material";
    EXPECT_FLOAT_EQ(head->CurrentEmission().r, 0);
    const float full = head->Intensity;
    l->SwitchMainLights();
    EXPECT_FLOAT_EQ(head->CurrentEmission().r, 0) << "the fade starts from black";
    // 0.04 s at speed 10 is about 0.4 of the way. The wide bounds only demand a fade in progress;
    // after 0.14 s in total it must be complete.
    Advance(0.04f);
    EXPECT_GT(head->CurrentEmission().r, 0.2f * full);
    EXPECT_LT(head->CurrentEmission().r, full);
    Advance(0.1f);
    EXPECT_FLOAT_EQ(head->CurrentEmission().r, full);
    EXPECT_TRUE(head->LightGO->activeSelf()) << "the headlight's light source shines";
    l->SwitchMainLights();
    // 0.3 s at speed 2 removes about 0.6, leaving 0.4 of full. At 0.56 s the half second is over
    // and the light source must be off too.
    Advance(0.3f);
    EXPECT_GT(head->CurrentEmission().r, 0.1f * full);
    EXPECT_LT(head->CurrentEmission().r, 0.9f * full);
    Advance(0.26f);
    EXPECT_FLOAT_EQ(head->CurrentEmission().r, 0);
    EXPECT_FALSE(head->LightGO->activeSelf());
}

TEST_F(CarLightingTest, BrokenLampStaysDarkWhileItsSiblingsBlinkUntilTheCarIsRebuilt) {
    CarLighting* l = SpawnCar();
    LightObject* broken = l->LeftTurnLights[0].Get();
    LightObject* sibling = l->LeftTurnLights[1].Get();
    LightObject* head = l->MainLights[0]->IsSoftSwitch ? l->MainLights[0].Get() : l->MainLights[1].Get();
    l->SwitchMainLights();
    Advance(0.2f);
    ASSERT_GT(head->CurrentEmission().r, 0);
    // Damage equal to the remaining health is enough to break a lamp, and the next line goes 5
    // beyond it, so both the exact and the excess case are covered.
    head->SetDamage(head->Health);
    broken->SetDamage(broken->Health + 5);
    EXPECT_FLOAT_EQ(head->CurrentEmission().r, 0) << "a lit lamp goes dark the moment it breaks";
    EXPECT_FALSE(head->LightGO->activeSelf());
    EXPECT_EQ(broken->GetComponent<MeshRenderer>()->materials[1], broken->BrokenGlassMaterial.get());

    l->TurnsEnable(TurnsStates::Left);
    EXPECT_TRUE(sibling->LightIsOn);
    EXPECT_FALSE(broken->LightIsOn);
    l->_Car()->ResetVehicle();
    Advance(1.0f);
    // Two presses send the broken headlight commands in both directions after the reset, and the
    // wait exceeds its 0.1 s fade.
    l->SwitchMainLights();
    l->SwitchMainLights();
    Advance(0.2f);
    EXPECT_FALSE(broken->LightIsOn);
    EXPECT_FLOAT_EQ(head->CurrentEmission().r, 0) << "a reset does not mend lamps";
    EXPECT_EQ(broken->GetComponent<MeshRenderer>()->materials[1], broken->BrokenGlassMaterial.get());

    // Breaking lamps changed only the first instance. The second car stands 10 m aside and must
    // not inherit the damage through the template.
    CarLighting* rebuilt = SpawnCar({10, 0, 0});
    rebuilt->TurnsEnable(TurnsStates::Left);
    EXPECT_TRUE(AllOn(rebuilt->LeftTurnLights, true)) << "a new car from the template has whole lamps";
}

TEST_F(CarLightingTest, ChainedTrailerLightingFollowsEveryCommandAndALoopIsCut) {
    CarLighting* car = SpawnCar();
    CarLighting* trailer = SpawnCar({0, 0, -8});
    car->AdditionalLighting = Ref<CarLighting>(trailer);
    std::vector<Event>& trailerEvents = Record(trailer);
    // No frame runs between these commands and the checks, so the trailer's lamps can only have
    // been lit by calls passed along the chain.
    car->SwitchMainLights();
    car->SetActiveBrake(true);
    car->SetActiveReverse(true);
    car->TurnsEnable(TurnsStates::Right);
    EXPECT_TRUE(AllOn(trailer->MainLights, true));
    EXPECT_TRUE(AllOn(trailer->BrakeLights, true));
    EXPECT_TRUE(AllOn(trailer->ReverseLights, true));
    EXPECT_TRUE(AllOn(trailer->RightTurnLights, true));
    EXPECT_EQ(trailer->CurrentTurnsState, TurnsStates::Right);
    car->SwithOffAllLights();
    for (CarLighting* l : {car, trailer}) {
        EXPECT_TRUE(AllOn(l->MainLights, false));
        EXPECT_TRUE(AllOn(l->BrakeLights, false));
        EXPECT_TRUE(AllOn(l->ReverseLights, false));
        EXPECT_EQ(l->CurrentTurnsState, TurnsStates::Off);
    }
    // Seven events in command order. Switching everything off reports the main, brake and reverse
    // lamps but not the turn signal, as with the Off command in the hazards test.
    const std::vector<Event> expected = {{CarLightType::Main, true},      {CarLightType::Brake, true},
                                         {CarLightType::Reverse, true},   {CarLightType::TurnRight, true},
                                         {CarLightType::Main, false},     {CarLightType::Brake, false},
                                         {CarLightType::Reverse, false}};
    EXPECT_EQ(trailerEvents, expected);
    car->SwitchMainLights();
    EXPECT_TRUE(AllOn(car->MainLights, true)) << "after switching everything off one press lights the lamps";

    trailer->AdditionalLighting = Ref<CarLighting>(car);  // a designer slip: each tows the other
    // Car and trailer now point at each other. Without a cut the command would pass back and forth
    // without end, so returning from this call is part of the check.
    car->SetActiveBrake(true);
    EXPECT_TRUE(AllOn(trailer->BrakeLights, true));
}

}  // namespace
