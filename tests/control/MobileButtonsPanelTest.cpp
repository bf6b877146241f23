// The sliding panel of extra on-screen buttons.
#include <gtest/gtest.h>

#include "control/MobileButtonsPanel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "RigFixture.h"

using namespace tg;
using namespace tg::testing;

namespace {

// Builds a panel whose closed height is 1000 and whose open height is 0, with a speed of 1000
// units per second, so that a tenth of a second is worth 100 units in the expectations.
class MobileButtonsPanelTest : public RigWorld {
protected:
    void SetUp() override {
        RigWorld::SetUp();
        GameObject* root = GameObject::Create("Controls");
        root->AddComponent<RectTransform>();
        auto makeButton = [&](const char* name) {
            GameObject* b = GameObject::Create(name, &root->transform());
            b->AddComponent<RectTransform>();
            b->AddComponent<Image>();
            return b->AddComponent<Button>();
        };
        open = makeButton("Open");
        close = makeButton("Close");
        GameObject* p = GameObject::Create("Panel", &root->transform());
        rect = p->AddComponent<RectTransform>();
        // This height is neither the open nor the closed one, so reading 1000 after set-up shows
        // that the panel placed itself.
        p->transform().SetLocalPosition({0, 300, 0});
        panel = p->AddComponent<MobileButtonsPanel>();
        panel->CloseY = 1000;
        panel->OpenY = 0;
        panel->OpenCloseSpeed = 1000;
        panel->OpenButton = open;
        panel->CloseButton = close;
        // Zero seconds long, so the start-up calls run without any sliding.
        Frame({}, 0.0f);  // before-first-frame: the panel starts closed
    }
    float Y() const { return rect->anchoredPosition().y; }

    Button* open = nullptr;
    Button* close = nullptr;
    RectTransform* rect = nullptr;
    MobileButtonsPanel* panel = nullptr;
};

TEST_F(MobileButtonsPanelTest, StartsClosedWithOnlyTheOpenButtonShown) {
    EXPECT_FLOAT_EQ(Y(), 1000);
    EXPECT_FLOAT_EQ(panel->TargetY, 1000);
    EXPECT_TRUE(open->gameObject().activeSelf());
    EXPECT_FALSE(close->gameObject().activeSelf());
}

TEST_F(MobileButtonsPanelTest, SlidesAtItsSpeedAndReversesFromWhereItIs) {
    open->Click();
    EXPECT_FALSE(open->gameObject().activeSelf());
    EXPECT_TRUE(close->gameObject().activeSelf());
    // 0.1 s at 1000 units per second moves the panel from 1000 to 900, and the 0.2 s after it to
    // 700.
    Frame({}, 0.1f);
    EXPECT_FLOAT_EQ(Y(), 900);
    Frame({}, 0.2f);
    EXPECT_FLOAT_EQ(Y(), 700);

    close->Click();  // still opening: turn back from 700
    Frame({}, 0.1f);
    EXPECT_FLOAT_EQ(Y(), 800);
    // From 800 a whole second would carry the panel to 1800, so this frame shows that the movement
    // is cut off at the target.
    Frame({}, 1.0f);
    EXPECT_FLOAT_EQ(Y(), 1000) << "stops at the closed position, no overshoot";
    EXPECT_TRUE(open->gameObject().activeSelf());
}

}  // namespace
