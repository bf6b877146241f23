// Objects, references, destruction, searches, instantiation and transforms.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CoreFixture.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Event.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"

namespace tg::testing {
namespace {

// A designer-made part with references of every shape the clone must remap.
class Linker final : public Behaviour {
    TG_COMPONENT(Linker)
public:
    Linker() = default;
    // A clone copies designer fields, never the counters of a running original.
    Linker(const Linker& o) : Behaviour(o), Target(o.Target), Pivot(o.Pivot), Peer(o.Peer), Many(o.Many), Value(o.Value) {}

    Ref<GameObject> Target;
    Ref<Transform> Pivot;
    Ref<Linker> Peer;
    std::vector<Ref<GameObject>> Many;
    float Value = 0;
    int awakes = 0, starts = 0, updatesBeforeStart = 0, updates = 0;

    void Awake() override { ++awakes; }
    void Start() override { ++starts; }
    void Update() override {
        if (starts == 0) ++updatesBeforeStart;
        ++updates;
    }
    void Reflect(Reflector& r) override {
        r.Field("Target", Target);
        r.Field("Pivot", Pivot);
        r.Field("Peer", Peer);
        r.Field("Many", Many);
        r.Field("Value", Value);
    }
};
TG_REGISTER_COMPONENT(Linker);

class Idle final : public Behaviour {
    TG_COMPONENT(Idle)
};
TG_REGISTER_COMPONENT(Idle);

using Objects = CoreTest;

TEST_F(Objects, ReferencesReadAbsentFromTheDestroyCallOn) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", &parent->transform());
    Linker* onChild = child->AddComponent<Linker>();
    Ref<GameObject> toParent = parent, toChild = child;
    Ref<Linker> toComponent = onChild;
    Ref<Transform> toTransform = &child->transform();

    Destroy(parent);
    // At once, before the end of the frame: the whole subtree, its components and transforms.
    EXPECT_FALSE(toParent);
    EXPECT_FALSE(toChild);
    EXPECT_FALSE(toComponent);
    EXPECT_FALSE(toTransform);
    EXPECT_EQ(GameObject::Find("Child"), nullptr);
    engine->Frame(0.02f);
    EXPECT_TRUE(toChild == nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->Internal_Objects().size(), 0u);
}

TEST_F(Objects, DestroyingAComponentLeavesItsObject) {
    GameObject* go = GameObject::Create("Box");
    Linker* l = go->AddComponent<Linker>();
    Ref<Linker> ref = l;
    Destroy(l);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Linker>(), nullptr);
    engine->Frame(0.02f);
    EXPECT_EQ(go->Components().size(), 1u);  // its Transform
    Destroy(&go->transform());               // refused with a logged error
    EXPECT_TRUE(go->IsAlive());
}

// Counts destroy calls; may destroy another at once from its own destroy call.
class Tally final : public Behaviour {
    TG_COMPONENT(Tally)
public:
    static inline int destroyed = 0;
    Ref<Tally> DestroyAtOnce;
    void OnDestroy() override {
        ++destroyed;
        if (Tally* t = DestroyAtOnce.Get()) DestroyImmediate(t);
    }
};
TG_REGISTER_COMPONENT(Tally);

// Several components of one object destroyed in the same frame: each gets its destroy call, none
// is freed while it still waits in the queue, and one destroyed at once from another's destroy
// call leaves the rest of the queue in place.
TEST_F(Objects, ComponentsOfOneObjectDestroyedInOneFrameEachGetTheirCalls) {
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "one destroyed at once from a destroy call" : "all queued");
        Tally::destroyed = 0;
        GameObject* go = GameObject::Create("Crowd");
        std::vector<Tally*> t;
        for (int i = 0; i < 4; ++i) t.push_back(go->AddComponent<Tally>());
        if (atOnce) t[0]->DestroyAtOnce = Ref<Tally>(t[2]);
        for (Tally* x : t) Destroy(x);
        engine->Frame(0.02f);
        EXPECT_EQ(Tally::destroyed, 4);
        EXPECT_EQ(go->Components().size(), 1u);
        DestroyImmediate(go);
    }
}

TEST_F(Objects, DelayedDestroyWaitsForGameTime) {
    GameObject* go = GameObject::Create("Later");
    Ref<GameObject> ref = go;
    Destroy(go, 0.1f);
    engine->Simulate(0.08f, 0.02f);
    EXPECT_TRUE(ref);
    engine->Simulate(0.04f, 0.02f);
    EXPECT_FALSE(ref);
}

TEST_F(Objects, SearchesSkipInactiveObjectsUnlessAsked) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", &root->transform());
    GameObject* b = GameObject::Create("B", &a->transform());
    b->SetTag("Respawn");
    b->AddComponent<Idle>();

    EXPECT_EQ(GameObject::Find("Root/A/B"), b);
    EXPECT_EQ(GameObject::Find("B"), b);
    EXPECT_EQ(GameObject::Find("A/B"), nullptr);  // a path starts at a root
    EXPECT_EQ(GameObject::FindWithTag("Respawn"), b);
    EXPECT_EQ(root->GetComponentInChildren<Idle>(), b->GetComponent<Idle>());
    EXPECT_EQ(b->GetComponentInParent<Transform>(), &b->transform());

    a->SetActive(false);
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(GameObject::Find("Root/A/B"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Respawn"), nullptr);
    EXPECT_TRUE(GameObject::FindObjectsOfType<Idle>().empty());
    EXPECT_EQ(root->GetComponentInChildren<Idle>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Idle>(true), b->GetComponent<Idle>());
    EXPECT_EQ(root->transform().Find("A/B"), &b->transform());  // the transform path sees all
}

TEST_F(Objects, TagSearchesFollowSceneOrderWhateverOrderTagsWereGiven) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    c->SetTag("Enemy");
    a->SetTag("Enemy");
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a, c}));
    EXPECT_EQ(GameObject::FindWithTag("Enemy"), a);

    a->SetTag("Friend");  // leaves the old tag's list
    b->SetTag("Enemy");
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{b, c}));
    EXPECT_EQ(GameObject::FindWithTag("Friend"), a);
    GameObject* clone = Instantiate(*c);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{b, c, clone}));

    DestroyImmediate(c);
    b->SetTag("Untagged");
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{clone}));
    const auto untagged = GameObject::FindGameObjectsWithTag("Untagged");  // the default tag: a walk
    EXPECT_NE(std::find(untagged.begin(), untagged.end(), b), untagged.end());
    EXPECT_EQ(std::find(untagged.begin(), untagged.end(), a), untagged.end());
    EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Nobody").empty());
}

TEST_F(Objects, InstantiateClonesAndRemapsInternalReferences) {
    GameObject* outside = GameObject::Create("Outside");
    GameObject* original = GameObject::Create("Car");
    GameObject* com = GameObject::Create("COM", &original->transform());
    GameObject* wheel = GameObject::Create("Wheel", &original->transform());
    wheel->transform().SetLocalPosition({1, 0, 2});
    Linker* onWheel = wheel->AddComponent<Linker>();
    Linker* main = original->AddComponent<Linker>();
    main->Target = com;
    main->Pivot = &original->transform();
    main->Peer = onWheel;
    main->Many = {com, outside, wheel};
    main->Value = 7;
    onWheel->Peer = main;

    GameObject* clone = Instantiate(*original, Vector3{10, 0, 0}, Quaternion::Euler(0, 90, 0));
    ASSERT_NE(clone, nullptr);
    auto* c = clone->GetComponent<Linker>();
    GameObject* cCom = clone->transform().Find("COM") ? &clone->transform().Find("COM")->gameObject() : nullptr;
    GameObject* cWheel = &clone->transform().Find("Wheel")->gameObject();
    ASSERT_NE(cCom, nullptr);

    struct Row { const char* name; Object* got; Object* want; };
    const Row rows[] = {
        {"object inside", c->Target.Get(), cCom},
        {"own transform", c->Pivot.Get(), &clone->transform()},
        {"component inside", c->Peer.Get(), cWheel->GetComponent<Linker>()},
        {"back reference", cWheel->GetComponent<Linker>()->Peer.Get(), c},
        {"list: inside", c->Many[0].Get(), cCom},
        {"list: outside kept", c->Many[1].Get(), outside},
        {"list: inside again", c->Many[2].Get(), cWheel},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
    EXPECT_EQ(c->Value, 7);
    EXPECT_EQ(main->Target.Get(), com) << "the original keeps its references";
    // The clone's root is placed in the world; its children keep their local pose.
    EXPECT_TRUE(cWheel->transform().position() == (Vector3{12, 0, -1}));

    // Creation calls inside Instantiate; Start before the first update.
    EXPECT_EQ(c->awakes, 1);
    EXPECT_EQ(c->starts, 0);
    engine->Frame(0.02f);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->updatesBeforeStart, 0);
    EXPECT_EQ(c->updates, 1);
}

TEST_F(Objects, InactiveObjectsGetNoCallsUntilActivated) {
    GameObject* go = GameObject::Create("Sleeper");
    go->SetActive(false);
    Linker* l = go->AddComponent<Linker>();
    engine->Simulate(0.1f, 0.02f);
    EXPECT_EQ(l->awakes, 0);
    EXPECT_EQ(l->updates, 0);
    go->SetActive(true);
    EXPECT_EQ(l->awakes, 1);
    engine->Frame(0.02f);
    EXPECT_EQ(l->starts, 1);
    EXPECT_EQ(l->updates, 1);
    l->SetEnabled(false);
    engine->Frame(0.02f);
    EXPECT_EQ(l->updates, 1);
}

TEST_F(Objects, TransformsComposeAndReparentKeepingOrDroppingTheWorldPose) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    a->transform().SetPosition({0, 0, 10});
    a->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // forward becomes +x
    a->transform().SetLocalScale({2, 2, 2});
    b->transform().SetPosition({1, 0, 0});

    b->transform().SetParent(&a->transform(), true);
    EXPECT_TRUE(b->transform().position() == (Vector3{1, 0, 0})) << "kept world position";
    EXPECT_TRUE(a->transform().TransformPoint(b->transform().localPosition()) == (Vector3{1, 0, 0}));
    EXPECT_TRUE(a->transform().forward() == Vector3::Right());

    GameObject* c = GameObject::Create("C");
    c->transform().SetLocalPosition({0, 0, 1});
    c->transform().SetParent(&a->transform(), false);
    // Local (0,0,1) scaled by 2 and turned to +x, from (0,0,10).
    EXPECT_TRUE(c->transform().position() == (Vector3{2, 0, 10}));

    // A standing transform does not change version; a moving ancestor bumps its descendants.
    uint64_t v = c->transform().WorldVersion();
    (void)c->transform().position();
    EXPECT_EQ(c->transform().WorldVersion(), v);
    a->transform().Translate({0, 1, 0}, true);
    EXPECT_NE(c->transform().WorldVersion(), v);
    EXPECT_TRUE(c->transform().position() == (Vector3{2, 1, 10}));

    // A cycle is refused.
    a->transform().SetParent(&c->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
}

TEST(Events, OrderedAndRemovableByIdentity) {
    Action<int> ev;
    std::vector<std::string> calls;
    int one = 0, two = 0;
    ev.Invoke(1);  // nobody listens: nothing happens
    ev.Subscribe(&one, [&](int v) { calls.push_back("one " + std::to_string(v)); });
    ev.Subscribe(&two, [&](int v) { calls.push_back("two " + std::to_string(v)); });
    ev.Subscribe(&one, [&](int v) { calls.push_back("one again " + std::to_string(v)); });
    ev.Invoke(5);
    EXPECT_TRUE(ev.Unsubscribe(&one));  // the first matching entry only
    ev.Invoke(6);
    EXPECT_FALSE(ev.Unsubscribe(&calls));
    std::vector<std::string> want = {"one 5", "two 5", "one again 5", "two 6", "one again 6"};
    EXPECT_EQ(calls, want);
}

TEST(Events, ASubscriptionEndsWithItsHandle) {
    Action<int> ev;
    std::vector<std::string> calls;
    auto log = [&](const char* who) { return [&calls, who](int v) { calls.push_back(who + std::to_string(v)); }; };
    Subscription a = ev.Subscribe(log("a"));
    {
        Subscription b = ev.Subscribe(log("b"));
        Subscription c = ev.Subscribe(log("c"));
        ev.Invoke(1);
    }  // b and c go with their handles
    ev.Invoke(2);
    Subscription moved = std::move(a);  // a move hands the subscription over
    ev.Invoke(3);
    Subscription copy = moved;  // a copy (a cloned component) is not subscribed
    EXPECT_FALSE(copy.Active());
    moved = ev.Subscribe(log("d"));  // assigning over a handle ends what it held
    ev.Invoke(4);
    std::vector<std::string> want = {"a1", "b1", "c1", "a2", "a3", "d4"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(ev.Count(), 1u);
}

TEST(Events, HandlesOutliveTheirEventAndMayEndDuringARaise) {
    Subscription late;
    {
        Action<> ev;
        late = ev.Subscribe([] {});
        EXPECT_TRUE(late.Active());
    }
    EXPECT_FALSE(late.Active());
    late.Reset();  // the event is gone: nothing to do, nothing touched

    Action<> ev;
    int firstCalls = 0, secondCalls = 0;
    Subscription second;
    Subscription first = ev.Subscribe([&] { ++firstCalls; second.Reset(); });
    second = ev.Subscribe([&] { ++secondCalls; });
    ev.Invoke();  // the raise runs on a snapshot: the second still hears this one
    ev.Invoke();
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 1);
    // A keyed subscriber and a handle side by side: removal by key leaves the handle's entry.
    int key = 0;
    ev.Subscribe(&key, [] {});
    EXPECT_FALSE(ev.Unsubscribe(nullptr));
    EXPECT_TRUE(ev.Unsubscribe(&key));
    EXPECT_EQ(ev.Count(), 1u);
}

} // namespace
} // namespace tg::testing

namespace tg::testing {
namespace {

// A programmer's mistake stops a checked build at once, naming the fix; release builds do not check.
TEST_F(Objects, AChildIndexOutOfRangeStopsACheckedBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check programmer's mistakes";
#else
    Transform& parent = GameObject::Create("Parent")->transform();
    GameObject::Create("Child", &parent);
    EXPECT_EQ(parent.GetChild(0)->gameObject().Name(), "Child");
    EXPECT_DEATH(parent.GetChild(1), "child index out of range: walk the children from 0 to childCount\\(\\)");
    EXPECT_DEATH(parent.GetChild(-1), "assertion failed");
#endif
}

// Known to the type system but never registered: nothing can clone it.
class Unregistered final : public Behaviour {
    TG_COMPONENT(Unregistered)
};

// An object of a scene that is not live (a template's or a loading scene's).
GameObject* TemplateObject(Scene& notLive) {
    std::string error;
    EXPECT_TRUE(content::LoadSceneText(R"({"objects": [{"name": "Template"}]})", "template.json", notLive, error)) << error;
    return notLive.Internal_Objects().empty() ? nullptr : notLive.Internal_Objects().front().get();
}

struct Mistake {
    const char* name;
    std::function<void()> make;  // runs in a live scene; must stop a checked build
    const char* says;            // part of the message that names the fix
};

class ProgrammerMistakes : public CoreTest, public ::testing::WithParamInterface<Mistake> {};

TEST_P(ProgrammerMistakes, StopACheckedBuildNamingTheFix) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check programmer's mistakes";
#else
    EXPECT_DEATH(GetParam().make(), GetParam().says);
#endif
}

INSTANTIATE_TEST_SUITE_P(Objects, ProgrammerMistakes, ::testing::Values(
    Mistake{"a_second_transform", [] { GameObject::Create("A")->AddComponent<Transform>(); }, "exactly one Transform"},
    Mistake{"cloning_an_unregistered_type",
            [] {
                GameObject* a = GameObject::Create("A");
                a->AddComponent<Unregistered>();
                Instantiate(*a);
            },
            "TG_REGISTER_COMPONENT"},
    Mistake{"registering_a_type_twice",
            [] { Registry::AddComponentType(*Registry::FindComponentType("Transform")); }, "two component types share a name"},
    Mistake{"destroying_a_template",
            [] {
                Scene notLive("templates", -1);
                Destroy(TemplateObject(notLive));
            },
            "cannot be destroyed from game code"},
    Mistake{"moving_a_template_object_into_the_scene",
            [] {
                Scene notLive("templates", -1);
                TemplateObject(notLive)->transform().SetParent(&GameObject::Create("Live")->transform());
            },
            "between a template and a live scene"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tg::testing
