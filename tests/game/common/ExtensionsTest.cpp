// The shared helpers: event raising, integer wrap, clamps and rounding, layer masks, object and
// transform shortcuts, the camera's exponential follow and list append.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/math/Rows.h"
#include "game/common/Extensions.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

TEST(SafeInvoke, NoSubscribersIsANoOpAndSubscribersRunInOrder) {
    Action<> none;
    SafeInvoke(none);
    // The cast gives the null pointer a type, so the pointer form of the helper is chosen; it must
    // accept null as an event without subscribers.
    SafeInvoke(static_cast<const Action<>*>(nullptr));

    std::string calls;
    Action<float> changed;
    int first = 0, second = 0;
    // The address of the local variable is the subscriber's key, and the same address later
    // removes exactly this handler.
    changed.Subscribe(&first, [&](float v) { calls += "first " + std::to_string(int(v)) + ";"; });
    changed.Subscribe(&second, [&](float v) { calls += "second " + std::to_string(int(v)) + ";"; });
    SafeInvoke(changed, 3);  // an int argument reaches a float event as 3.0
    EXPECT_EQ(calls, "first 3;second 3;");

    changed.Unsubscribe(&first);
    calls.clear();
    // The same helper through its pointer form and qualified name; only the second handler is
    // still subscribed.
    ActionExtentions::SafeInvoke(&changed, -2.0f);
    EXPECT_EQ(calls, "second -2;");

    Action<int, bool> pair;
    int sum = 0;
    // Adds or subtracts depending on the flag, so both arguments must arrive intact: 0 + 4 - 1 =
    // 3.
    pair.Subscribe(&sum, [&](int kind, bool on) { sum += on ? kind : -kind; });
    SafeInvoke(pair, 4, true);
    SafeInvoke(pair, 1, false);
    EXPECT_EQ(sum, 3);
}

// One row for Repeat; min and max both belong to the range.
struct Wrap {
    const char* name;
    int value, min, max, expected;
};

// The range holds max - min + 1 values, and the input moves by whole spans. For 0 to 4 the span is
// 5, so 12 becomes 12 - 10 = 2 and -11 becomes -11 + 15 = 4. From INT_MIN to INT_MAX the span is
// 2^32, which does not fit in an int.
const Wrap kWraps[] = {
    {"one past the top wraps to the bottom", 5, 0, 4, 0},
    {"one below the bottom wraps to the top", -1, 0, 4, 4},
    {"a range of one value", 1, 0, 0, 0},
    {"inside stays", 7, 5, 9, 7},
    {"several spans above", 12, 0, 4, 2},
    {"several spans below", -11, 0, 4, 4},
    {"far off wraps in one step", 1000000007, 0, 2, 2},
    {"the widest range cannot overflow", INT_MIN, INT_MIN, INT_MAX, INT_MIN},
    {"an empty range gives its minimum", 3, 2, 1, 2},
};

class RepeatInt : public ::testing::TestWithParam<Wrap> {};

TEST_P(RepeatInt, WrapsIntoTheInclusiveRange) {
    const Wrap& c = GetParam();
    EXPECT_EQ(Repeat(c.value, c.min, c.max), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(MathExtentions, RepeatInt, ::testing::ValuesIn(kWraps), RowName());

// The call is stored as a function, so the helper runs inside its own test and not while the table
// is being set up.
struct Scalar {
    const char* name;
    std::function<float()> eval;
    float expected;
};

// The rounding rows pin halves to the nearest even number, which is why 2.5 gives 2 but 3.5 gives
// 4. NaN must give 0 from both the clamp and the rounding, so it can't spread into later
// arithmetic.
const Scalar kScalars[] = {
    {"clamp of a negative is 0", [] { return Clamp(-0.3f); }, 0},
    {"clamp above 1 is 1", [] { return Clamp(1.7f); }, 1},
    {"clamp of NaN is 0", [] { return Clamp(std::nanf("")); }, 0},
    {"clamp to a range", [] { return Clamp(5.0f, 0.0f, 2.0f); }, 2},
    {"clamp to a range from below", [] { return Clamp(-1.0f, 0.5f, 2.0f); }, 0.5f},
    {"abs clamp of a small negative", [] { return AbsClamp(-0.3f); }, 0.3f},
    {"abs clamp of a large negative", [] { return AbsClamp(-4.0f); }, 1},
    {"abs", [] { return MathExtentions::Abs(-2.5f); }, 2.5f},
    {"-2.5 rounds to -2", [] { return float(ToInt(-2.5f)); }, -2},
    {"2.5 rounds to 2", [] { return float(ToInt(2.5f)); }, 2},
    {"3.5 rounds to 4", [] { return float(ToInt(3.5f)); }, 4},
    {"2.6 rounds to 3", [] { return float(ToInt(2.6f)); }, 3},
    {"NaN rounds to 0", [] { return float(ToInt(std::nanf(""))); }, 0},
};

class MathExtentionsScalars : public ::testing::TestWithParam<Scalar> {};

TEST_P(MathExtentionsScalars, GiveTheWorkedValue) {
    const Scalar& c = GetParam();
    EXPECT_FLOAT_EQ(c.eval(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(MathExtentions, MathExtentionsScalars, ::testing::ValuesIn(kScalars), RowName());

TEST(LayerInMask, TestsTheLayersBitModulo32) {
    // Bits 0 and 8 are set, so the mask is 1 + 256 = 257.
    const int32_t mask = (1 << 0) | (1 << 8);
    EXPECT_TRUE(LayerInMask(mask, 8));
    EXPECT_FALSE(LayerInMask(mask, 9));
    EXPECT_TRUE(LayerInMask(mask, 0));
    EXPECT_TRUE(LayerInMask(mask, 40));   // 40 mod 32 = 8
    EXPECT_TRUE(LayerInMask(mask, -24));  // −24 mod 32 = 8
    // INT32_MIN has only the sign bit set, which must count as layer 31 like any other bit.
    EXPECT_TRUE(LayerInMask(INT32_MIN, 31));
    EXPECT_FALSE(LayerInMask(0, 8));
}

// The arguments are the follower, the target before, the target now, the time and the speed. With
// k = time × speed and v = (now - before) / k, the expected values fit now - v + (follower -
// before + v)·e^(-k).
TEST(SuperSmoothLerp, FollowsAsWorkedOut) {
    // Target at rest: T + (c − T)·e^(−k), here k = 0.5 × 2 = 1.
    EXPECT_NEAR(SuperSmoothLerp({10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.5f, 2).x, 10 * std::exp(-1.0f), 1e-5f);
    // Target moved 1 m in the step, follower where the target was: 1 − 1 + (0 − 0 + 1)·e^(−1).
    Vector3 r = SuperSmoothLerp({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1, 1);
    // About 0.368: the follower trails the moving target instead of landing on it.
    EXPECT_NEAR(r.x, std::exp(-1.0f), 1e-5f);
    EXPECT_EQ(r.y, 0.0f);
    // Each axis on its own.
    r = SuperSmoothLerp({0, 4, -2}, {0, 4, -2}, {0, 4, -2}, 0.1f, 3);
    // Follower and target rest at the same point, so the offset that decays is zero and the result
    // must be exact, with no drift.
    EXPECT_TRUE(r == Vector3(0, 4, -2));
    // Large time × speed: almost exactly targetCurrent − f, with f = (5, 0, 0)/50.
    EXPECT_NEAR(SuperSmoothLerp({100, 0, 0}, {0, 0, 0}, {5, 0, 0}, 10, 5).x, 5.0f - 0.1f, 1e-5f);
}

TEST(SuperSmoothLerp, PausedOrTinyStepsLeaveTheFollowerInPlace) {
    // The target moves between old and now, so a step that wrongly went ahead would shift the
    // follower.
    const Vector3 cur(3, 1, -7), old(0, 0, 0), now(1, 0, 0);
    EXPECT_TRUE(SuperSmoothLerp(cur, old, now, 0, 5) == cur);  // time scale 0
    EXPECT_TRUE(SuperSmoothLerp(cur, old, now, 0.02f, 0) == cur);
    EXPECT_TRUE(SuperSmoothLerp(cur, old, now, 0.02f, -1) == cur);
    // Here k is 1e-7, so v would be 1e7, where neighbouring floats are a whole 1 apart. Computed
    // directly, the follower's position would drown in rounding, yet it must stay within 1e-5 of
    // where it was.
    Vector3 tiny = SuperSmoothLerp(cur, old, now, 1e-7f, 1);
    ASSERT_TRUE(tiny.IsFinite());
    EXPECT_NEAR((tiny - cur).Magnitude(), 0.0f, 1e-5f);
}

TEST(VectorExtentions, ZeroHeightFlattens) { EXPECT_TRUE(ZeroHeight({3, -9, 4}) == Vector3(3, 0, 4)); }

// The input list must stay untouched, and a null list counts as an empty one.
TEST(ArrayExtentions, AddAppendsToACopy) {
    const std::vector<int> two{1, 2};
    EXPECT_EQ(Add(two, 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(Add(std::vector<int>{}, 3), std::vector<int>{3});
    EXPECT_EQ(Add(static_cast<const std::vector<int>*>(nullptr), 3), std::vector<int>{3});
}

// Stands in for a UI rectangle with just the getter and setter that SetAnchoredY needs, which
// shows that the helper works on any type offering these two.
struct FakeRect {
    Vector2 pos{5, 6};
    Vector2 anchoredPosition() const { return pos; }
    void SetAnchoredPosition(Vector2 p) { pos = p; }
};

TEST(TransformExtensions, SetAnchoredYKeepsX) {
    FakeRect rect;
    SetAnchoredY(&rect, -40);
    EXPECT_EQ(rect.pos.x, 5);
    EXPECT_EQ(rect.pos.y, -40);
    // A null rectangle must be ignored; the cast tells the helper which type it is working with.
    SetAnchoredY(static_cast<FakeRect*>(nullptr), 1);
}

// Builds the chain Root, Child, Grandchild, with Other outside it as an unrelated object.
class HierarchyHelpers : public testing::EngineWorld {
protected:
    // The engine has to run before the objects are created, and each parent before its child.
    void SetUp() override {
        StartEngine({.scene = "extensions_test"});
        root = GameObject::Create("Root");
        child = GameObject::Create("Child", &root->transform());
        grandchild = GameObject::Create("Grandchild", &child->transform());
        other = GameObject::Create("Other");
    }
    GameObject *root = nullptr, *child = nullptr, *grandchild = nullptr, *other = nullptr;
};

// The second argument is the candidate ancestor. It may be any number of levels up, but the
// transform itself does not count.
TEST_F(HierarchyHelpers, CheckParentWalksUpToTheRoot) {
    EXPECT_TRUE(CheckParent(grandchild->transform(), &root->transform()));
    EXPECT_TRUE(CheckParent(grandchild->transform(), &child->transform()));
    EXPECT_FALSE(CheckParent(child->transform(), &child->transform()));  // not its own parent
    EXPECT_FALSE(CheckParent(root->transform(), &child->transform()));   // children are below
    EXPECT_FALSE(CheckParent(grandchild->transform(), &other->transform()));
    // A null candidate is no one's parent, so the answer is false rather than a match at the end
    // of the walk.
    EXPECT_FALSE(CheckParent(grandchild->transform(), nullptr));
}

TEST_F(HierarchyHelpers, SetActiveSwitchesTheWholeObject) {
    Transform* t = &child->transform();
    SetActive(t, false);
    EXPECT_FALSE(child->activeSelf());
    // The grandchild was never switched off itself; it is inactive because its parent is, while
    // the root above stays on.
    EXPECT_FALSE(grandchild->activeInHierarchy());
    EXPECT_TRUE(root->activeSelf());
    SetActive(t, true);
    EXPECT_TRUE(grandchild->activeInHierarchy());
    // A null transform must be ignored without a crash.
    SetActive(nullptr, false);
}

} // namespace
} // namespace tg
