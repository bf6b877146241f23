// User-interface placement, hit tests, pointer routing to buttons, layout and drawing.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/EngineWorld.h"

namespace tg {
namespace {

// Fixture that drives the UI system with synthetic input on a 1920x1080 screen. SetUp starts the
// engine and makes one Canvas; tests place elements under it, push events through Frame, and then
// read button state or query UISystem directly. The canvas scale is 1, so sizes and offsets in the
// tests count as canvas units and pixels alike.
class UiTest : public testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({.scene = "ui", .quiet = true});
        // At() adds 960 and 540, half of this resolution, so the two must change together.
        Screen::SetResolution(1920, 1080, false);
        Input::SetMouseAsTouch(false);
        canvasGo = GameObject::Create("Canvas");
        canvas = canvasGo->AddComponent<Canvas>();
    }

    // An element centred at `pos` (canvas units from the canvas centre) of `size`.
    GameObject* Element(const char* name, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
        // Without a parent the element hangs directly under the canvas. The layout test passes a
        // list as parent so that its group arranges the child.
        GameObject* go = GameObject::Create(name, parent ? parent : &canvasGo->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(pos);
        return go;
    }
    Button* MakeButton(const char* name, Vector2 pos, Vector2 size = {200, 100}) {
        GameObject* go = Element(name, pos, size);
        // The Image is what the hit test returns for a button; tests compare hits with this
        // component and not with the Button.
        go->AddComponent<Image>();
        return go->AddComponent<Button>();
    }
    // Screen point of a canvas point measured from the centre (the canvas scale is 1 here).
    static Vector2 At(Vector2 fromCentre) { return {960 + fromCentre.x, 540 + fromCentre.y}; }

    // Runs one input frame. All events are applied in list order before the pointers are routed
    // once, so events that need separate reactions go in separate calls. With no events it still
    // routes pointers, which lets the UI react to objects shown or hidden since the last frame.
    void Frame(std::initializer_list<InputEvent> events = {}) {
        Input::BeginFrame();
        for (auto& e : events) Input::Apply(e);
        Input::EndFrame(1.0f / 60);
        UISystem::ProcessPointers();
    }
    static InputEvent Mouse(InputEvent::Kind k, Vector2 p) {
        InputEvent e;
        e.kind = k;
        e.position = p;
        e.mouseButton = 0;
        return e;
    }
    // The id ties a finger's down, move and up together, so a test keeps it for one touch and
    // picks a new one for another finger.
    static InputEvent FingerEv(InputEvent::Kind k, int id, Vector2 p) {
        InputEvent e;
        e.kind = k;
        e.fingerId = id;
        e.position = p;
        return e;
    }

    GameObject* canvasGo = nullptr;
    Canvas* canvas = nullptr;
};

TEST(CanvasScale, FollowsTheReferenceResolution) {
    struct Row { const char* name; Vector2 screen; float match; float expected; };
    const Row rows[] = {
        {"same size", {1920, 1080}, 0.5f, 1.0f},
        {"half size", {960, 540}, 0.5f, 0.5f},
        {"wider screen, matching width", {2560, 1080}, 0.0f, 2560.0f / 1920},
        {"wider screen, matching height", {2560, 1080}, 1.0f, 1.0f},
        {"twice as wide, half as high, blended", {3840, 540}, 0.5f, 1.0f},
    };
    // The blended row has a width ratio of 2 and a height ratio of 0.5. A match of 0.5 must give
    // their geometric mean, 1, where a plain average would give 1.25.
    for (const Row& r : rows) EXPECT_NEAR(Canvas::ScaleFor({1920, 1080}, r.match, r.screen), r.expected, 1e-4f) << r.name;
}

TEST_F(UiTest, HitTestFindsControlsUnderAPointTopmostFirst) {
    GameObject* back = Element("Back", {0, 0}, {600, 400});
    auto* backImage = back->AddComponent<Image>();
    Button* front = MakeButton("Front", {100, 0});
    GameObject* label = Element("Label", {-200, 0}, {100, 50});
    label->AddComponent<Text>()->text = "not a target";

    struct Row { const char* name; Vector2 point; int hits; Graphic* top; };
    // Back covers x -300 to 300 and y -200 to 200 around the centre; Front covers x 0 to 200 and y
    // -50 to 50. So x = 199 lies in both, 201 in Back alone and 400 in neither.
    const Row rows[] = {
        {"over both", At({100, 0}), 2, front->GetComponent<Image>()},
        {"back only", At({-250, 150}), 1, backImage},
        {"text labels take no hits", At({-200, 0}), 1, backImage},
        {"outside everything", At({400, 0}), 0, nullptr},
        {"just inside the front's right edge", At({199, 49}), 2, front->GetComponent<Image>()},
        {"just outside it", At({201, 0}), 1, backImage},
    };
    for (const Row& r : rows) {
        auto hits = UISystem::RaycastAll(r.point);
        // Stops the test on a wrong count, so hits[0] below is not read from an empty list.
        ASSERT_EQ(static_cast<int>(hits.size()), r.hits) << r.name;
        if (r.top) { EXPECT_EQ(hits[0], r.top) << r.name; }
        EXPECT_EQ(UISystem::IsPointerOverUI(r.point), r.hits > 0) << r.name;
    }
    // Back still lies under this point, so one hit remains of the two.
    front->gameObject().SetActive(false);
    EXPECT_EQ(UISystem::RaycastAll(At({100, 0})).size(), 1u) << "a hidden control is not hit";
}

TEST_F(UiTest, RotatedAndAnchoredElementsAreHitWhereTheyAreDrawn) {
    // A bar anchored to the top-right corner, then one turned a quarter turn.
    GameObject* corner = Element("Corner", {-100, -50}, {200, 100});
    auto* rt = corner->GetComponent<RectTransform>();
    // The offset given to Element now counts from the top-right corner, which puts the centre at
    // (1820, 1030) and the bar flush with both screen edges.
    rt->anchorMin = rt->anchorMax = {1, 1};
    corner->AddComponent<Image>();
    EXPECT_TRUE(UISystem::IsPointerOverUI({1920 - 100, 1080 - 50}));
    EXPECT_FALSE(UISystem::IsPointerOverUI({960, 540}));

    GameObject* turned = Element("Turned", {0, 0}, {400, 40});
    turned->AddComponent<Image>();
    // Before the turn the bar reaches 200 sideways and 20 up; afterwards 20 sideways and 200 up.
    // Each of the two points below would give the opposite answer if rotation were ignored.
    turned->transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_TRUE(UISystem::IsPointerOverUI(At({0, 150}))) << "the long side now runs up";
    EXPECT_FALSE(UISystem::IsPointerOverUI(At({150, 0})));
}

TEST_F(UiTest, MouseClickPressesAndClicksAButton) {
    Button* b = MakeButton("Play", {0, 0});
    int clicks = 0;
    // The first argument is the key under which RemoveListener later finds this callback.
    b->AddListener(this, [&] { ++clicks; });
    using K = InputEvent::Kind;

    Frame({Mouse(K::MouseMove, At({0, 0}))});
    EXPECT_TRUE(b->isPointerInside());
    EXPECT_FALSE(b->pressed());
    Frame({Mouse(K::MouseDown, At({0, 0}))});
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(clicks, 0);
    Frame({Mouse(K::MouseUp, At({0, 0}))});
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(clicks, 1);

    // Dragged off before release: held until release, no click.
    Frame({Mouse(K::MouseDown, At({0, 0}))});
    // The button reaches only 100 to each side, so 500 is well clear of it.
    Frame({Mouse(K::MouseMove, At({500, 0}))});
    EXPECT_TRUE(b->pressed());
    EXPECT_FALSE(b->isPointerInside());
    Frame({Mouse(K::MouseUp, At({500, 0}))});
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(clicks, 1);

    // A removed listener is not called again.
    EXPECT_TRUE(b->RemoveListener(this));
    Frame({Mouse(K::MouseDown, At({0, 0})), Mouse(K::MouseUp, At({0, 0}))});
    EXPECT_EQ(clicks, 1);
}

// A menu object often carries several behaviours; a button's content call finds the one that
// has the operation without an error from the others, and names a call nobody has.
class Receiver final : public Behaviour {
    TG_COMPONENT(Receiver)
public:
    int calls = 0;
    // The operation is found by the string "Go", and the lambda counts on this instance.
    void Reflect(Reflector& r) override { r.Method("Go", [this] { ++calls; }); }
};

TEST_F(UiTest, ContentCallsReachTheComponentThatHasTheOperation) {
    auto* receiver = canvasGo->AddComponent<Receiver>();  // after the Canvas, which has no "Go"
    Button* b = MakeButton("Play", {0, 0});
    ButtonCall go;
    go.target = canvasGo;
    go.operation = "Go";
    b->onClickCalls.push_back(go);

    LogRecorder log;
    b->Click();
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    // Changes the stored entry, since push_back put a copy of the local call into the list.
    b->onClickCalls[0].operation = "Missing";
    b->Click();
    EXPECT_EQ(receiver->calls, 1);
    // The recorder spans both clicks and had no error after the first, so this one comes from the
    // missing operation.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("no component on \"Canvas\" has the operation \"Missing\""));
}

TEST_F(UiTest, HiddenOrDisabledButtonsNeverReportPressed) {
    Button* b = MakeButton("Accelerate", {0, 0});
    using K = InputEvent::Kind;
    Frame({FingerEv(K::FingerDown, 3, At({0, 0}))});
    ASSERT_TRUE(b->pressed());
    b->gameObject().SetActive(false);
    // Checked before another Frame, so hiding must end the press at once and not at the next
    // pointer pass.
    EXPECT_FALSE(b->pressed());
    EXPECT_FALSE(b->isPointerInside());
    // One frame passes hidden and one shown again. Finger 3 is never lifted, so a press that
    // survived hiding would reappear in the check below.
    Frame();
    b->gameObject().SetActive(true);
    Frame();
    EXPECT_FALSE(b->pressed()) << "hiding let go of the finger";

    b->interactable = false;
    Frame({FingerEv(K::FingerDown, 4, At({0, 0}))});
    EXPECT_FALSE(b->pressed());

    // A button on an inactive parent never reacts either.
    b->interactable = true;
    // Only the canvas is switched off; the button's own active flag stays on, so the state of its
    // parents has to count.
    canvasGo->SetActive(false);
    Frame({FingerEv(K::FingerDown, 5, At({0, 0}))});
    EXPECT_FALSE(b->pressed());
}

TEST_F(UiTest, FingersPressButtonsIndependently) {
    Button* left = MakeButton("Left", {-500, 0});
    Button* right = MakeButton("Right", {500, 0});
    using K = InputEvent::Kind;
    // Both fingers land in the same frame, and lifting one must leave the other's press alone.
    Frame({FingerEv(K::FingerDown, 1, At({-500, 0})), FingerEv(K::FingerDown, 2, At({500, 0}))});
    EXPECT_TRUE(left->pressed());
    EXPECT_TRUE(right->pressed());
    Frame({FingerEv(K::FingerUp, 1, At({-500, 0}))});
    EXPECT_FALSE(left->pressed());
    EXPECT_TRUE(right->pressed());
    // A finger sliding onto a button without going down there is inside but not pressing it.
    Frame({FingerEv(K::FingerDown, 9, At({0, 300}))});
    // The touch began on empty space at (0, 300). The new point is 10 above the left button's
    // centre, within its half height of 50.
    Frame({FingerEv(K::FingerMove, 9, At({-500, 10}))});
    EXPECT_TRUE(left->isPointerInside());
    EXPECT_FALSE(left->pressed());
    Frame({FingerEv(K::FingerMove, 9, At({0, 300}))});
    EXPECT_FALSE(left->isPointerInside());
}

TEST_F(UiTest, VerticalLayoutStacksChildrenFromTheTop) {
    GameObject* list = Element("List", {0, 0}, {300, 100});
    auto* group = list->AddComponent<LayoutGroup>();
    group->direction = LayoutDirection::Vertical;
    group->spacing = 10;
    // The list starts 300 wide and must shrink to 210. Its height is 100 both before and after, so
    // the width is what shows the fitting.
    group->fitToContent = true;
    group->paddingLeft = group->paddingRight = group->paddingTop = group->paddingBottom = 5;
    GameObject* a = Element("A", {0, 0}, {200, 50}, &list->transform());
    GameObject* b = Element("B", {0, 0}, {100, 30}, &list->transform());
    // No Frame runs in this test, so the layout pass is called by hand before sizes and positions
    // are read.
    UISystem::Layout();
    auto* lrt = list->GetComponent<RectTransform>();
    EXPECT_EQ(lrt->sizeDelta, Vector2(210, 100)) << "5 + 50 + 10 + 30 + 5 high, 5 + 200 + 5 wide";
    Rect ra = a->GetComponent<RectTransform>()->canvasRect(), rb = b->GetComponent<RectTransform>()->canvasRect(), rl = lrt->canvasRect();
    // y grows upwards, so y + height is a top edge: A starts 5 below the list's top, and B starts
    // 10 below A's bottom edge.
    EXPECT_NEAR(ra.y + ra.height, rl.y + rl.height - 5, 1e-3f);
    EXPECT_NEAR(rb.y + rb.height, ra.y - 10, 1e-3f);
    EXPECT_NEAR(rb.center().x, rl.center().x, 1e-3f) << "centred across";
}

TEST_F(UiTest, FillAmountShortensTheDrawnImage) {
    GameObject* bar = Element("Bar", {0, 0}, {400, 20});
    auto* img = bar->AddComponent<Image>();
    img->fillMethod = ImageFill::Horizontal;
    img->SetFillAmount(0.25f);
    const UIDrawList& l = UISystem::BuildDrawList();
    ASSERT_EQ(l.cmds.size(), 1u);
    // A quarter of 400 is 100. The left edge stays at 760, so the cut comes off the right end.
    EXPECT_NEAR(l.cmds[0].max.x - l.cmds[0].min.x, 100, 1e-3f);
    EXPECT_NEAR(l.cmds[0].min.x, 960 - 200, 1e-3f) << "filled from the left";
    img->SetFillAmount(std::nanf(""));
    EXPECT_EQ(img->fillAmount, 0.25f) << "not a number leaves the fill";
    img->SetFillAmount(0);
    // An empty fill yields no draw command at all, not one of zero width.
    EXPECT_TRUE(UISystem::BuildDrawList().cmds.empty());
}

TEST_F(UiTest, TextMeasuresWiderForLongerText) {
    float a = Text::MeasureWidth("km/h", 40), b = Text::MeasureWidth("km/h km/h", 40);
    EXPECT_GT(a, 40);
    // The longer string holds the short one twice plus a space, so it must exceed twice the width.
    EXPECT_GT(b, 2 * a);
    // Width grows in proportion to font size: doubling 40 to 80 doubles it.
    EXPECT_NEAR(Text::MeasureWidth("km/h", 80), 2 * a, 1e-3f);
}

} // namespace
} // namespace tg
