// The player's input: pedals, steering lag, on-screen buttons and the camera drag.
#include <gtest/gtest.h>

#include "control/MobileUI.h"
#include "control/UserInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "RigFixture.h"

using namespace tg;
using namespace tg::testing;
using Kind = InputEvent::Kind;

namespace {

// Holds an input that is bound to no car, so the tests read its values directly. Tests of the
// on-screen controls also call MakeMobileUI, which fills ui; in the others ui stays null.
class UserInputTest : public RigWorld {
protected:
    void SetUp() override {
        RigWorld::SetUp();
        input = GameObject::Create("PlayerController")->AddComponent<UserInput>();
    }

    // The on-screen controls: a 1280×720 canvas with the six hold buttons in a row along the
    // bottom, each 100 px square, centres at x = 100, 250, … and y = 100.
    void MakeMobileUI(bool mobile) {
        Application::SetMobilePlatform(mobile);
        GameObject* root = GameObject::Create("MobileUI");
        Canvas* canvas = root->AddComponent<Canvas>();
        canvas->referenceResolution = {1280, 720};
        canvas->matchWidthOrHeight = 0;
        RectTransform* rootRect = root->AddComponent<RectTransform>();
        // Anchors from 0 to 1 with no size difference stretch the root over the whole canvas.
        rootRect->anchorMin = {0, 0};
        rootRect->anchorMax = {1, 1};
        rootRect->sizeDelta = {0, 0};
        ui = root->AddComponent<MobileUI>();
        // The order fixes the positions: left 100, right 250, accelerator 400, brake 550, boost
        // 700, hand brake 850. The touch tests rely on the accelerator being third.
        Ref<CustomButton>* slots[] = {&ui->LeftButton, &ui->RightButton, &ui->AccelerometrButton,
                                      &ui->BrakeButton, &ui->BoostButton, &ui->HandBrakeButton};
        float x = 100;
        for (Ref<CustomButton>* slot : slots) {
            GameObject* b = GameObject::Create("Button", &root->transform());
            RectTransform* r = b->AddComponent<RectTransform>();
            // With both anchors in one corner, sizeDelta is the plain size of the button.
            r->anchorMin = r->anchorMax = {0, 0};
            r->sizeDelta = {100, 100};
            b->transform().SetLocalPosition({x, 100, 0});
            b->AddComponent<Image>();
            *slot = b->AddComponent<CustomButton>();
            x += 150;
        }
        Frame();  // before-first-frame calls: the controls show or hide by platform
    }

    // Presses through the handler with pointer id 7, without any finger position. A release has to
    // use the same id.
    void Hold(const Ref<CustomButton>& b) { b->OnPointerDown(7); }

    UserInput* input = nullptr;
    MobileUI* ui = nullptr;
};

struct PedalCase {
    const char* name;
    std::vector<KeyCode> keys;
    bool accelerator, brake;
    float acceleration, brakeReverse;
};

// Each on-screen button acts on its own pedal and leaves the other to the axis. With the down key
// and the accelerator button both pedals therefore read 1.
TEST_F(UserInputTest, PedalsFromTheVerticalAxisAndTheOnScreenButtons) {
    const PedalCase cases[] = {
        {"up key is full throttle", {KeyCode::UpArrow}, false, false, 1, 0},
        {"down key is full brake", {KeyCode::DownArrow}, false, false, 0, 1},
        {"accelerator button wins over the down key", {KeyCode::DownArrow}, true, false, 1, 1},
        {"accelerator button alone", {}, true, false, 1, 0},
        {"brake button alone", {}, false, true, 0, 1},
        {"brake button with the up key", {KeyCode::UpArrow}, false, true, 1, 1},
        {"nothing held", {}, false, false, 0, 0},
    };
    MakeMobileUI(true);
    for (const PedalCase& c : cases) {
        // Keys go down in frames of their own and the buttons after them, so the frame that
        // follows is the first with the whole combination held.
        for (KeyCode k : c.keys) Frame({Key(k, true)});
        if (c.accelerator) Hold(ui->AccelerometrButton);
        if (c.brake) Hold(ui->BrakeButton);
        Frame();
        EXPECT_FLOAT_EQ(input->Acceleration(), c.acceleration) << c.name;
        EXPECT_FLOAT_EQ(input->BrakeReverse(), c.brakeReverse) << c.name;
        for (KeyCode k : c.keys) Frame({Key(k, false)});
        // Both buttons are released whether this case pressed them or not, and a frame is run, so
        // the next case starts with nothing held.
        ui->AccelerometrButton->OnPointerUp(7);
        ui->BrakeButton->OnPointerUp(7);
        Frame();
    }
}

TEST_F(UserInputTest, AHalfPressedTriggerGivesHalfAPedal) {
    MakeMobileUI(false);
    auto trigger = [](GamepadAxis a, float v) {
        InputEvent e;
        e.kind = InputEvent::Kind::GamepadAxisMotion;
        e.axis = a;
        e.value = v;
        return e;
    };
    // The trigger travel that reads as half an axis once the dead zone is cut out.
    float dead = 0;
    // With several bindings of this name the last one gives the dead zone, and with none it stays
    // 0.
    for (const AxisBinding& a : Input::settings().axes)
        if (a.name == "Vertical") dead = a.dead;
    // With a dead zone of 0.2, for example, this gives 0.6, and (0.6 - 0.2) / (1 - 0.2) is the
    // wanted half.
    const float half = dead + 0.5f * (1 - dead);
    struct Row { const char* name; GamepadAxis axis; float value, acceleration, brakeReverse; };
    const Row rows[] = {
        {"brake trigger half way: Vertical -0.5", GamepadAxis::TriggerLeft, half, 0, 0.5f},
        {"throttle trigger half way: Vertical +0.5", GamepadAxis::TriggerRight, half, 0.5f, 0},
    };
    for (const Row& r : rows) {
        Frame({trigger(r.axis, r.value)});
        Frame();
        EXPECT_NEAR(input->Acceleration(), r.acceleration, 1e-4f) << r.name;
        EXPECT_NEAR(input->BrakeReverse(), r.brakeReverse, 1e-4f) << r.name;
        // The trigger goes back to rest, so its half does not mix with the other trigger in the
        // next row.
        Frame({trigger(r.axis, 0)});
    }
}

TEST_F(UserInputTest, HiddenDesktopControlsNeverReportHeld) {
    MakeMobileUI(false);
    EXPECT_FALSE(ui->gameObject().activeSelf());
    // The handlers are called directly, past any routing that would skip a hidden button, so the
    // refusal has to come from the controls or the input itself.
    Hold(ui->AccelerometrButton);
    Hold(ui->LeftButton);
    Frames(3);
    EXPECT_FLOAT_EQ(input->Acceleration(), 0);
    EXPECT_FLOAT_EQ(input->TargetHorizontal(), 0);
}

// The fixture's axes jump to full at once, so the ramp measured here is the input's own. It gains
// 0.2 per 0.02 s frame, which is 10 per second: five frames reach 1 and the sixth stays there.
TEST_F(UserInputTest, SteeringTakesTheTargetOneFrameLateThenRisesAtItsRate) {
    const float dt = 0.02f;
    Frame({Key(KeyCode::RightArrow, true)}, dt);
    EXPECT_FLOAT_EQ(input->Horizontal(), 0) << "the target is read after the smoothing step";
    EXPECT_FLOAT_EQ(input->TargetHorizontal(), 1);
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float e : expected) {
        Frame({}, dt);
        EXPECT_NEAR(input->Horizontal(), e, 1e-5f);
    }
}

// The two buttons do not cancel out to 0, as left takes precedence.
TEST_F(UserInputTest, BothSteeringButtonsSteerLeft) {
    MakeMobileUI(true);
    Hold(ui->LeftButton);
    Hold(ui->RightButton);
    Frames(2);
    EXPECT_FLOAT_EQ(input->TargetHorizontal(), -1);
    EXPECT_LT(input->Horizontal(), 0);
}

// Touches: the accelerator button sits at (400, 100); (800, 400) is free screen.
const Vector2 kOnButton{400, 100};
// The buttons reach up to y = 150, so a touch at 400 is well clear of them.
const Vector2 kFree{800, 400};

TEST_F(UserInputTest, TouchThatBeginsOnAButtonNeverDrags) {
    MakeMobileUI(true);
    Frame({Finger(Kind::FingerDown, 1, kOnButton)});
    EXPECT_FALSE(input->ManualCameraRotation());
    Frame({Finger(Kind::FingerMove, 1, kFree)});
    EXPECT_FALSE(input->ManualCameraRotation()) << "moving off the button does not start a drag";
}

// Finger 2 alone would start a drag from this spot. Beginning together with a touch on a button
// rules it out, and moving it in the next frame does not make up for that.
TEST_F(UserInputTest, SecondFingerBeginningInTheSameFrameAsAButtonTouchIsIgnored) {
    MakeMobileUI(true);
    Frame({Finger(Kind::FingerDown, 1, kOnButton), Finger(Kind::FingerDown, 2, kFree)});
    EXPECT_FALSE(input->ManualCameraRotation());
    Frame({Finger(Kind::FingerMove, 2, kFree + Vector2(30, 0))});
    EXPECT_FALSE(input->ManualCameraRotation());
}

TEST_F(UserInputTest, FreeTouchStartsADragThatFollowsOnlyItsFinger) {
    MakeMobileUI(true);
    input->CameraRotateSensitivity = 0.5f;
    Frame({Finger(Kind::FingerDown, 3, kFree)});
    ASSERT_TRUE(input->ManualCameraRotation());
    // There is no earlier position to measure from in the first frame of a drag, so the view does
    // not jump.
    EXPECT_EQ(input->ViewDelta(), Vector2(0, 0));

    Frame({Finger(Kind::FingerMove, 3, kFree + Vector2(20, -8))});
    // A move of (20, -8) at sensitivity 0.5 gives (10, -4).
    EXPECT_EQ(input->ViewDelta(), Vector2(10, -4));

    // A second finger joins and lifts; the drag stays with finger 3.
    Frame({Finger(Kind::FingerDown, 4, {600, 300})});
    Frame({Finger(Kind::FingerMove, 4, {700, 300}), Finger(Kind::FingerMove, 3, kFree + Vector2(40, -8))});
    EXPECT_TRUE(input->ManualCameraRotation());
    // Finger 3 moved from 20 to 40, and half of that is 10. Following finger 4 and its 100 px
    // would have given 50.
    EXPECT_EQ(input->ViewDelta(), Vector2(10, 0));

    // Lifting the dragging finger ends the drag although finger 4 stays down.
    Frame({Finger(Kind::FingerUp, 3, kFree + Vector2(40, -8))});
    // The remaining finger is moved twice, so both a takeover right after the release and a later
    // one would be noticed.
    Frame({Finger(Kind::FingerMove, 4, {760, 300})});
    EXPECT_FALSE(input->ManualCameraRotation());
    Frame({Finger(Kind::FingerMove, 4, {800, 300})});
    EXPECT_FALSE(input->ManualCameraRotation()) << "another finger never continues the drag";
}

TEST_F(UserInputTest, DesktopDragFollowsTheLeftMouseButtonAlsoOverControls) {
    // A visible dashboard-like panel under the pointer.
    GameObject* root = GameObject::Create("Hud");
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0;
    RectTransform* rootRect = root->AddComponent<RectTransform>();
    rootRect->anchorMin = {0, 0};
    rootRect->anchorMax = {1, 1};
    rootRect->sizeDelta = {0, 0};
    GameObject* panel = GameObject::Create("Panel", &root->transform());
    RectTransform* r = panel->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->sizeDelta = {200, 200};
    // The panel covers 100 px on every side of this point, so the pointer stays over it during all
    // the moves below.
    panel->transform().SetLocalPosition({kOnButton.x, kOnButton.y, 0});
    panel->AddComponent<Image>();
    // The pointer is brought here before the button goes down, so the first measured drag starts
    // from a known position.
    Frame({Mouse(Kind::MouseMove, kOnButton)});
    ASSERT_TRUE(UserInput::IsPointerOverUIObject(kOnButton));
    EXPECT_FALSE(input->ManualCameraRotation());
    // Asked a second time to show that reading the state does not change it.
    EXPECT_FALSE(input->ManualCameraRotation());
    Frame({Mouse(Kind::MouseDown, kOnButton)});
    EXPECT_TRUE(input->ManualCameraRotation());
    Frame({Mouse(Kind::MouseMove, kOnButton + Vector2(10, 4))});
    EXPECT_EQ(input->ViewDelta(), Vector2(10, 4));
    Frame({Mouse(Kind::MouseUp, kOnButton + Vector2(10, 4))});
    EXPECT_FALSE(input->ManualCameraRotation());
    // Movement is measured held or not.
    Frame({Mouse(Kind::MouseMove, kOnButton + Vector2(13, 4))});
    // Counted from the position at release: x goes from 10 to 13, while y stays the same.
    EXPECT_EQ(input->ViewDelta(), Vector2(3, 0));
}

// The list loses the input as soon as Destroy is called, while the destroy event is only expected
// by the end of the next frame. After that the old pointer may be compared but not followed.
TEST_F(UserInputTest, InputsListHoldsTheLiveComponents) {
    auto all = UserInput::Inputs();
    ASSERT_NE(std::find(all.begin(), all.end(), input), all.end());
    int destroyed = 0;
    input->OnDestroyAction.Subscribe(this, [&] { ++destroyed; });
    Destroy(&input->gameObject());
    all = UserInput::Inputs();
    EXPECT_EQ(std::find(all.begin(), all.end(), input), all.end()) << "gone from the moment it is destroyed";
    Frame();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
