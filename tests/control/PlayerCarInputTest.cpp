// The player's input bound to a real test car: one-shot commands, hand brake and boost, and a car
// that already has a computer driver.
#include <gtest/gtest.h>

#include "ai/RaceAIControl.h"
#include "control/MobileUI.h"
#include "control/UserInput.h"
#include "engine/core/Asset.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "feedback/CarLighting.h"
#include "vehicle/CarController.h"
#include "RigFixture.h"

using namespace tg;
using namespace tg::testing;

namespace {

// Helpers that put a real car in the world, bind an input to it and press keys through the bound
// layout. A test that needs on-screen controls creates them before it calls Bind.
class PlayerCarInputTest : public RigWorld {
protected:
    // ASSERT macros cannot be used in a function that returns a value, so a missing template is
    // recorded as a failure and null is returned. Callers must stop on null themselves before they
    // use the car.
    CarController* SpawnCar() {
        GameObject* tpl = Resources::LoadTemplate("cars/hatchback");
        EXPECT_NE(tpl, nullptr);
        if (!tpl) return nullptr;
        return Instantiate(*tpl)->GetComponent<CarController>();
    }
    // Runs one frame after binding, so callers look at a car and an input that have already been
    // through an update together.
    UserInput* Bind(CarController* car) {
        UserInput* input = GameObject::Create("PlayerController")->AddComponent<UserInput>();
        EXPECT_TRUE(input->Initialize(car));
        Frame();
        return input;
    }
    // Takes the first key bound to the named command, so the tests follow the layout instead of
    // fixed keys. A command without keys fails the test and gives None.
    KeyCode KeyOf(const char* button) {
        for (const ButtonBinding& b : Input::settings().buttons)
            if (b.name == button && !b.keys.empty()) return b.keys[0];
        ADD_FAILURE() << "no key for " << button;
        return KeyCode::None;
    }
    // holdFrames counts the frames with the key down, and the release takes one more. Tap with 10
    // runs eleven frames: one for the press, nine without events and one for the release.
    // Releasing at the end lets the next tap of the same key count as a new press.
    void Tap(const char* button, int holdFrames = 1) {
        const KeyCode k = KeyOf(button);
        Frame({Key(k, true)});
        for (int i = 1; i < holdFrames; ++i) Frame();
        Frame({Key(k, false)});
    }
};

TEST_F(PlayerCarInputTest, BindingMakesTheInputTheCarsControlSource) {
    CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    UserInput* input = Bind(car);
    // The cast brings both sides to the same interface type before the addresses are compared.
    EXPECT_EQ(car->CarControl(), static_cast<ICarControl*>(input));
}

TEST_F(PlayerCarInputTest, CarWithAComputerDriverKeepsIt) {
    CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    // The driver has to be on the car before Bind, because the test is about what binding does to
    // a car that is already driven.
    car->gameObject().AddComponent<RaceAIControl>();
    UserInput* input = Bind(car);
    EXPECT_EQ(input->Car(), car) << "the rig still watches the car";
    // Further frames are run so that a takeover in a later update would be noticed too.
    Frames(3);
    EXPECT_NE(car->CarControl(), static_cast<ICarControl*>(input)) << "the player never replaces a driver";
}

TEST_F(PlayerCarInputTest, CommandsActOnceOnTheFrameTheirKeyGoesDown) {
    CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    UserInput* input = Bind(car);
    int views = 0, resets = 0;
    // The fixture's address serves as the subscription key. Both handlers write to locals of this
    // test, so they are unsubscribed with the same key before those locals go out of scope.
    input->OnChangeViewAction.Subscribe(this, [&] { ++views; });
    car->ResetVehicleAction.Subscribe(this, [&] { ++resets; });

    Tap("ChangeView", 10);
    Tap("ResetCar", 10);
    EXPECT_EQ(views, 1) << "holding the key does not repeat the command";
    EXPECT_EQ(resets, 1);

    car->SetEnabled(false);  // keep the automatic box from taking the gear back at a standstill
    // The gear steps below are counted from 0, so another starting gear would make them
    // meaningless.
    ASSERT_EQ(car->CurrentGear(), 0);
    // The key is down for five frames, yet the gear may rise by one only.
    Tap("NextGear", 5);
    EXPECT_EQ(car->CurrentGear(), 1);
    // The shift timer is zeroed so that the step down does not depend on how much time has passed
    // since the step up.
    car->ChangeGearTimer = 0;
    Tap("PrevGear");
    EXPECT_EQ(car->CurrentGear(), 0);
    input->OnChangeViewAction.Unsubscribe(this);
    car->ResetVehicleAction.Unsubscribe(this);
}

TEST_F(PlayerCarInputTest, HandBrakeAndBoostFromKeysAndOnScreenButtons) {
    Application::SetMobilePlatform(true);
    GameObject* root = GameObject::Create("MobileUI");
    root->AddComponent<RectTransform>();
    MobileUI* ui = root->AddComponent<MobileUI>();
    // These buttons need no canvas or screen position, because the test calls their pointer
    // handlers directly instead of routing fingers to them.
    for (Ref<CustomButton>* slot : {&ui->HandBrakeButton, &ui->BoostButton}) {
        GameObject* b = GameObject::Create("Button", &root->transform());
        b->AddComponent<RectTransform>();
        b->AddComponent<Image>();
        *slot = b->AddComponent<CustomButton>();
    }
    CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    UserInput* input = Bind(car);

    // Both keys go down in one frame, which also shows that the two commands do not get in each
    // other's way.
    Frame({Key(KeyOf("HandBrake"), true), Key(KeyOf("Boost"), true)});
    EXPECT_TRUE(input->HandBrake());
    EXPECT_TRUE(input->Boost());
    Frame({Key(KeyOf("HandBrake"), false), Key(KeyOf("Boost"), false)});
    EXPECT_FALSE(input->HandBrake());
    EXPECT_FALSE(input->Boost());

    // The number is a pointer id. Each press is released with the id that made it, and the input
    // is read after the next frame.
    ui->HandBrakeButton->OnPointerDown(1);
    Frame();
    EXPECT_TRUE(input->HandBrake());
    ui->HandBrakeButton->OnPointerUp(1);

    // Boost follows a pointer over the button, not its pressed state.
    ui->BoostButton->OnPointerDown(2);
    Frame();
    EXPECT_FALSE(input->Boost()) << "pressed without the pointer over it";
    ui->BoostButton->OnPointerUp(2);
    ui->BoostButton->OnPointerEnter(3);  // a finger slides onto the button
    Frame();
    EXPECT_TRUE(input->Boost());
    ui->BoostButton->OnPointerExit(3);
    Frame();
    EXPECT_FALSE(input->Boost());
}

}  // namespace

namespace {

// The shipping on-screen controls, driven by a finger through the user interface's pointer routing.
TEST_F(PlayerCarInputTest, ShippingMobileControlsDriveTheCarWithAFinger) {
    // The platform is set before the controls exist, since they decide at their first frame
    // whether to show or hide.
    Application::SetMobilePlatform(true);
    GameObject* tpl = Resources::LoadTemplate("rigs/mobile_controls");
    ASSERT_NE(tpl, nullptr);
    Instantiate(*tpl);
    CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    UserInput* input = Bind(car);
    MobileUI* ui = MobileUI::Instance();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->gameObject().activeInHierarchy()) << "shown on a phone";

    // Corners 0 and 2 lie diagonally opposite each other, so their average is the middle of the
    // button in the screen coordinates that the finger events use.
    auto centre = [](Button* b) {
        Vector2 c[4];
        b->GetComponent<RectTransform>()->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    };
    using Kind = InputEvent::Kind;
    const Vector2 gas = centre(ui->AccelerometrButton.Get());
    const Vector2 left = centre(ui->LeftButton.Get());
    const Vector2 boost = centre(ui->BoostButton.Get());

    Frame({Finger(Kind::FingerDown, 1, gas), Finger(Kind::FingerDown, 2, left)});
    // A frame without events: fingers that simply rest on the buttons must keep them held.
    Frame();
    EXPECT_FLOAT_EQ(input->Acceleration(), 1);
    EXPECT_FLOAT_EQ(input->TargetHorizontal(), -1);
    EXPECT_FALSE(input->ManualCameraRotation()) << "fingers on buttons never drag the camera";
    EXPECT_FALSE(input->Boost());

    // The throttle finger slides onto the boost button: boost without a new press.
    Frame({Finger(Kind::FingerMove, 1, boost)});
    // Checked without an extra frame, because Frame processes the pointers before it updates the
    // engine, so the input sees the slide in the same frame.
    EXPECT_TRUE(input->Boost());
    // Finger 1 lifts over the boost button and not where it pressed, and the accelerator must
    // still be released.
    Frame({Finger(Kind::FingerUp, 1, boost), Finger(Kind::FingerUp, 2, left)});
    Frame();
    EXPECT_FALSE(input->Boost());
    EXPECT_FLOAT_EQ(input->Acceleration(), 0);
    EXPECT_FLOAT_EQ(input->TargetHorizontal(), 0);
}

// First come the buttons that are reachable with the panel shut, then the panel is opened and the
// buttons on it go through the same check.
TEST_F(PlayerCarInputTest, EveryShippedTapButtonClicksOnceOnATapAndNeverWhenTheFingerSlidesOff) {
    Application::SetMobilePlatform(true);
    GameObject* tpl = Resources::LoadTemplate("rigs/mobile_controls");
    ASSERT_NE(tpl, nullptr);
    Instantiate(*tpl);
    Frame();
    MobileUI* ui = MobileUI::Instance();
    ASSERT_NE(ui, nullptr);
    auto centre = [](Button* b) {
        Vector2 c[4];
        b->GetComponent<RectTransform>()->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    };
    using Kind = InputEvent::Kind;
    const Vector2 offButtons{960, 540};  // the middle of the screen holds no control
    // The ASSERT inside leaves just this lambda, so one missing button is reported by name and the
    // remaining ones are still checked. The click count runs on through the three gestures: 1
    // after the slow tap, 2 after the quick one and still 2 after the slide.
    auto check = [&](Button* b, const char* name) {
        ASSERT_NE(b, nullptr) << name;
        int clicks = 0;
        b->AddListener(this, [&] { ++clicks; });
        const Vector2 at = centre(b);
        Frame({Finger(Kind::FingerDown, 4, at)});
        Frame({Finger(Kind::FingerUp, 4, at)});
        Frame();
        EXPECT_EQ(clicks, 1) << name << ": a tap clicks once";
        // Down and up between two frames is a tap too.
        Frame({Finger(Kind::FingerDown, 5, at), Finger(Kind::FingerUp, 5, at)});
        // Two quiet frames give a doubled or delayed click the time to show up in the count.
        Frame();
        Frame();
        EXPECT_EQ(clicks, 2) << name << ": a tap inside one frame clicks once";
        Frame({Finger(Kind::FingerDown, 6, at)});
        // The finger leaves in a frame of its own before it lifts, so the release happens away
        // from the button that took the press.
        Frame({Finger(Kind::FingerMove, 6, offButtons)});
        Frame({Finger(Kind::FingerUp, 6, offButtons)});
        Frame();
        EXPECT_EQ(clicks, 2) << name << ": a finger that slid off before lifting does not click";
        // The listener refers to the local counter, so it must be gone before the lambda returns.
        b->RemoveListener(this);
    };

    check(ui->ChangeViewButton.Get(), "ChangeViewButton");
    check(ui->ResetCarButton.Get(), "ResetCarButton");

    // The menu button opens the panel of the remaining command buttons; its close button takes
    // its place.
    Transform* openT = ui->transform().Find("OpenPanelButton");
    Transform* closeT = ui->transform().Find("ClosePanelButton");
    // Both are dereferenced right below, so the test has to stop here if either is missing.
    ASSERT_TRUE(openT && closeT);
    GameObject* open = &openT->gameObject();
    GameObject* close = &closeT->gameObject();
    // The centre is worked out anew at each tap, from wherever the button is at that moment.
    auto tap = [&](GameObject* go) {
        const Vector2 at = centre(go->GetComponent<Button>());
        Frame({Finger(Kind::FingerDown, 8, at)});
        Frame({Finger(Kind::FingerUp, 8, at)});
        Frame();
    };
    tap(open);
    EXPECT_FALSE(open->activeSelf()) << "the menu button opened the panel";
    // Stops the test if the close button is hidden, since the tap that follows would then land on
    // nothing.
    ASSERT_TRUE(close->activeSelf());
    tap(close);
    EXPECT_TRUE(open->activeSelf()) << "the close button shut it";
    tap(open);
    // 100 frames of 0.02 s give the panel two seconds. The wait has to come before the checks,
    // because each one reads its button's centre once at the start and would miss a button that is
    // still moving.
    Frames(100);  // the panel slides open
    const std::pair<Ref<Button>*, const char*> panel[] = {
        {&ui->LightsButton, "LightsButton"},         {&ui->LeftTurnButton, "LeftTurnButton"},
        {&ui->RightTurnButton, "RightTurnButton"},   {&ui->AlarmButton, "AlarmButton"},
        {&ui->TrailerButton, "TrailerButton"},       {&ui->SelectNextCarButton, "SelectNextCarButton"},
        {&ui->RestartSceneButton, "RestartSceneButton"},
    };
    for (const auto& [slot, name] : panel) check(slot->Get(), name);
}

// The inside state behaves like a flag set by the latest enter or exit, not like a count of
// fingers. With two fingers on the button, lifting one clears it although the other still rests
// there, and only a new entry sets it again.
TEST_F(PlayerCarInputTest, EachFingerOnTheBoostButtonCountsForItself) {
    Application::SetMobilePlatform(true);
    GameObject* tpl = Resources::LoadTemplate("rigs/mobile_controls");
    ASSERT_NE(tpl, nullptr);
    Instantiate(*tpl);
    Frame();
    CustomButton* boost = MobileUI::Instance()->BoostButton.Get();
    ASSERT_NE(boost, nullptr);
    Vector2 c[4];
    boost->GetComponent<RectTransform>()->GetScreenCorners(c);
    const Vector2 at = (c[0] + c[2]) * 0.5f;
    using Kind = InputEvent::Kind;
    // The second finger lands 10 px beside the first, so both begin on the same button.
    Frame({Finger(Kind::FingerDown, 1, at), Finger(Kind::FingerDown, 2, at + Vector2{10, 0})});
    EXPECT_TRUE(boost->IsPointerInside());
    Frame({Finger(Kind::FingerUp, 1, at)});
    Frame();
    EXPECT_FALSE(boost->IsPointerInside()) << "the finger that left clears it";
    Frame({Finger(Kind::FingerMove, 2, at + Vector2{20, 0})});
    EXPECT_FALSE(boost->IsPointerInside()) << "a finger moving within the button does not enter it anew";
    Frame({Finger(Kind::FingerDown, 3, at)});
    EXPECT_TRUE(boost->IsPointerInside()) << "a new finger sets it";
}

}  // namespace

namespace {

TEST_F(PlayerCarInputTest, LightKeysAndButtonsReachTheCarsLightsAndAreUnwiredOnDestroy) {
    Application::SetMobilePlatform(true);
    GameObject* root = GameObject::Create("MobileUI");
    root->AddComponent<RectTransform>();
    MobileUI* ui = root->AddComponent<MobileUI>();
    // The slots are filled before Bind, because the clicks below depend on listeners that the
    // input puts on these buttons. No images are needed, as Click is called directly.
    for (Ref<Button>* slot : {&ui->LightsButton, &ui->LeftTurnButton, &ui->RightTurnButton, &ui->AlarmButton,
                              &ui->ResetCarButton, &ui->TrailerButton}) {
        GameObject* b = GameObject::Create("Button", &root->transform());
        b->AddComponent<RectTransform>();
        *slot = b->AddComponent<Button>();
    }
    CarController* car = SpawnCar();
    ASSERT_NE(car, nullptr);
    CarLighting* lights = car->GetComponent<CarLighting>();
    ASSERT_NE(lights, nullptr) << "the shipping car comes with its lamps";
    UserInput* input = Bind(car);
    ASSERT_EQ(input->CarLighting(), lights);
    using Event = std::pair<CarLightType, bool>;
    std::vector<Event> events;
    // Brake and reverse lamps are filtered out because they can change with the car's motion, and
    // the list should hold just the lamps switched by command.
    lights->OnSetActiveLight.Subscribe(this, [&](CarLightType kind, bool on) {
        if (kind != CarLightType::Brake && kind != CarLightType::Reverse) events.emplace_back(kind, on);
    });

    Tap("SwitchLights");
    Tap("LeftTurn");
    Tap("RightTurn");
    Tap("AlarmTurn");
    // The same commands now come from the buttons. They toggle, so they switch off what the keys
    // switched on.
    ui->LightsButton->Click();
    ui->AlarmButton->Click();
    // Order matters in this comparison. Going from left to right raises no event for the left
    // lamps going out, and the hazards are reported as TurnRight, which is why the third and
    // fourth entries are equal.
    const std::vector<Event> expected = {{CarLightType::Main, true},      {CarLightType::TurnLeft, true},
                                         {CarLightType::TurnRight, true}, {CarLightType::TurnRight, true},
                                         {CarLightType::Main, false},     {CarLightType::TurnRight, false}};
    EXPECT_EQ(events, expected) << "headlights on, left, right, hazards, headlights off, hazards off";
    // The events alone cannot tell hazards from a right turn, so the final state is checked as
    // well.
    EXPECT_EQ(lights->CurrentTurnsState, TurnsStates::Off);
    int resets = 0;
    car->ResetVehicleAction.Subscribe(this, [&] { ++resets; });
    ui->ResetCarButton->Click();
    EXPECT_EQ(resets, 1);

    // Another listener on the same button stays when the input goes.
    int others = 0;
    // Registered under its own key, the counter's address, to keep it apart from the listeners of
    // the input.
    ui->LightsButton->AddListener(&others, [&] { ++others; });
    // The buttons belong to another object and outlive the input, so they can still be clicked
    // after this frame.
    Destroy(&input->gameObject());
    Frame();
    ui->LightsButton->Click();
    ui->ResetCarButton->Click();
    // The headlights were off before the click, so a listener left behind would have switched them
    // on.
    EXPECT_FALSE(lights->MainLightsIsOn) << "the destroyed input no longer switches the lights";
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(others, 1);
    car->ResetVehicleAction.Unsubscribe(this);
    lights->OnSetActiveLight.Unsubscribe(this);
}

}  // namespace
