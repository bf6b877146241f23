// Keyboard and gamepad on the menu screens: the focus moves to the nearest button in the pressed
// direction, Return and gamepad A click it, Escape and gamepad B click the layer's back button, a
// new layer takes the focus, and the focused button is outlined.

#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow/MenuNavigator.h"

namespace tg::testing {
namespace {

// Builds a canvas with a main panel of four buttons and a popup of two, and drives MenuNavigator
// over them with simulated key and pad presses. The middle button's listener opens the popup and
// the back button's listener closes it, so the popup's state tells which button was clicked. Main
// stays active under the popup, so both layers can be up at once, and the popup, first in the
// list, is expected to win. The tests run a plain Frame() after each opening or closing before
// they read the focus again.
class Navigator : public FlowWorld {
protected:
    void SetUp() override {
        FlowWorld::SetUp();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        Full(canvas);
        main = Panel("Main");
        left = MakeButton(main, "Left", {-300, 0});
        middle = MakeButton(main, "Middle", {0, 0});
        right = MakeButton(main, "Right", {300, 0});
        // The offset of 20 keeps this button out of exact line with middle: going up from here,
        // middle is 20 to the side, right 280 and left 320, so middle is the clear choice.
        below = MakeButton(main, "Below", {20, -250});
        popup = Panel("Popup");
        ok = MakeButton(popup, "Ok", {0, 0});
        back = MakeButton(popup, "Back", {0, -150});
        popup->SetActive(false);
        GameObject* holder = GameObject::Create("Nav", &canvas->transform());
        // The holder is inactive while the component is added and Layers is filled, so the
        // navigator becomes active with a complete list.
        holder->SetActive(false);
        nav = holder->AddComponent<MenuNavigator>();
        // An entry holds a panel, its back button and the button focused first; the last two may
        // be empty. The popup names no first button, so the focus is expected on ok, which lies
        // 150 above back.
        nav->Layers = {{Ref<GameObject>(popup), Ref<Button>(back), Ref<Button>()},
                       {Ref<GameObject>(main), Ref<Button>(), Ref<Button>(middle)}};
        holder->SetActive(true);
        middle->AddListener(this, [this] { popup->SetActive(true); });
        back->AddListener(this, [this] { popup->SetActive(false); });
        Frame();
    }
    static void Full(GameObject* go) {
        auto* r = go->AddComponent<RectTransform>();
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
    }
    GameObject* Panel(const std::string& name) {
        GameObject* p = GameObject::Create(name, &canvas->transform());
        Full(p);
        return p;
    }
    static Button* MakeButton(GameObject* parent, const std::string& name, Vector2 at) {
        GameObject* go = GameObject::Create(name, &parent->transform());
        auto* r = go->AddComponent<RectTransform>();
        r->sizeDelta = {200, 100};
        r->SetAnchoredPosition(at);
        go->AddComponent<Image>();
        return go->AddComponent<Button>();
    }
    // Press and release each get a frame of their own, so a second Pad call with the same button
    // counts as a new press.
    void Pad(GamepadButton b) {
        for (bool down : {true, false}) {
            Input::BeginFrame();
            InputEvent e;
            e.kind = down ? InputEvent::Kind::GamepadButtonDown : InputEvent::Kind::GamepadButtonUp;
            e.button = b;
            Input::Apply(e);
            Input::EndFrame(1.0f / 60.0f);
            engine->Frame(1.0f / 60.0f);
        }
    }
    static bool Outlined(Button* b) { return b->GetComponent<Image>()->outlineWidth > 0; }

    GameObject *canvas = nullptr, *main = nullptr, *popup = nullptr;
    Button *left = nullptr, *middle = nullptr, *right = nullptr, *below = nullptr, *ok = nullptr, *back = nullptr;
    MenuNavigator* nav = nullptr;
};

TEST_F(Navigator, ArrowsAndPadMoveTheFocusToTheNearestButtonThatWay) {
    EXPECT_EQ(nav->Focused(), middle) << "the layer's first button";
    EXPECT_TRUE(Outlined(middle));
    Frame({KeyCode::RightArrow});
    EXPECT_EQ(nav->Focused(), right);
    EXPECT_FALSE(Outlined(middle)) << "the outline goes with the focus";
    EXPECT_TRUE(Outlined(right));
    Frame({KeyCode::RightArrow});
    EXPECT_EQ(nav->Focused(), right) << "nothing further right";
    Pad(GamepadButton::DPadLeft);
    EXPECT_EQ(nav->Focused(), middle);
    Frame({KeyCode::LeftArrow});
    EXPECT_EQ(nav->Focused(), left);
    // Below is 320 to the side of left and 250 down, so Down must accept a target that is further
    // sideways than down.
    Frame({KeyCode::DownArrow});
    EXPECT_EQ(nav->Focused(), below);
    Frame({KeyCode::UpArrow});
    EXPECT_EQ(nav->Focused(), middle) << "straight up from below lands on the button in line with it";
}

TEST_F(Navigator, ClickGoesToTheFocusedButtonAndBackToTheLayersBackButton) {
    Frame({KeyCode::Return});
    ASSERT_TRUE(popup->activeSelf()) << "Return clicked the focused button";
    Frame();
    EXPECT_EQ(nav->Focused(), ok) << "the popup's top-left button takes the focus";
    Frame({KeyCode::Escape});
    EXPECT_FALSE(popup->activeSelf()) << "Escape clicked the popup's back button";
    Frame();
    EXPECT_EQ(nav->Focused(), middle);
    Pad(GamepadButton::A);
    ASSERT_TRUE(popup->activeSelf());
    Frame();
    Pad(GamepadButton::B);
    EXPECT_FALSE(popup->activeSelf());
    Frame();
    // Middle has the focus here, so an Escape that clicked the focused button would open the popup
    // and fail the check.
    Frame({KeyCode::Escape});
    EXPECT_FALSE(popup->activeSelf()) << "the main layer has no back button: Escape does nothing";
}

TEST_F(Navigator, ButtonsThatCannotBeClickedAreSkipped) {
    right->interactable = false;
    // Below is still 20 to the right of middle but 250 down, so the focus staying put also shows
    // that such a slight offset does not count as lying to the right.
    Frame({KeyCode::RightArrow});
    EXPECT_EQ(nav->Focused(), middle);
    right->interactable = true;
    Frame({KeyCode::RightArrow});
    EXPECT_EQ(nav->Focused(), right);
}

} // namespace
} // namespace tg::testing
