/*
 * Exercises how a damageable part and a glass pane react to hits, measured through the events they
 * raise and the state they are left in. Each fixture builds its object inactive, sets its fields
 * and then activates it, because creation reads what it finds at that moment. Health changes and
 * deaths go into one shared list, so a test checks their order as well as their values. The glass
 * fixture adds a renderer with two materials, and its tests look at which slot changed, whether
 * the renderer is still on, and what the particles and the audio mixer do.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "damage/DamageableObject.h"
#include "damage/GlassDO.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

class DamageWorld : public tg::testing::EngineWorld {
protected:
    void SetUp() override {
        StartEngine({"damage_test", TG_SOURCE_DIR "/content", false});
    }

    template <class T = DamageableObject>
    T* MakePart(float health, float maxDamage) {
        GameObject* go = GameObject::Create("Part");
        // Inactive while the fields are set: activation then initialises the part with this health
        // as its starting health, which HealthPercent is measured against.
        go->SetActive(false);
        T* part = go->AddComponent<T>();
        part->Health = health;
        part->MaxDamage = maxDamage;
        // Changes arrive signed, so a loss of 30 is recorded as -30. Both handlers append to the
        // same list, which is how a test sees that the death follows the change.
        part->OnChangeHealthAction.Subscribe(this, [this](float d) { events.push_back(d); });
        part->OnDeathAction.Subscribe(this, [this] { events.push_back(kDeath); });
        go->SetActive(true);
        return part;
    }

    static constexpr float kDeath = 1e9f;  // marks the death event in the recorded sequence
    std::vector<float> events;
};

// One table row: the hits are applied in order to a fresh part, and expectedEvents lists the
// signed changes, with the death marker where the part dies.
struct DamageCase {
    const char* name;
    float health, maxDamage;
    std::vector<float> hits;
    float expectedHealth, expectedPercent;
    std::vector<float> expectedEvents;
};

class SetDamageTable : public DamageWorld, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SetDamageTable, HealthPercentAndEvents) {
    const DamageCase& c = GetParam();
    DamageableObject* part = MakePart(c.health, c.maxDamage);
    for (float hit : c.hits) part->SetDamage(hit);
    EXPECT_FLOAT_EQ(part->Health, c.expectedHealth);
    EXPECT_FLOAT_EQ(part->HealthPercent(), c.expectedPercent);
    EXPECT_EQ(events, c.expectedEvents);
}

// Must equal kDeath, which is protected in the fixture and so out of reach for the table at
// namespace scope.
constexpr float D = 1e9f;
// Health itself is not clamped, but the percentage is: 100 - 120 leaves -20 and 0 percent.
// MaxDamage caps each hit, so 150 against a cap of 50 removes 50. The not-a-number row would fail
// if the value reached the health or the event, since NaN equals nothing, itself included.
INSTANTIATE_TEST_SUITE_P(Damage, SetDamageTable, ::testing::Values(
    DamageCase{"partial", 100, Mathf::Infinity, {30}, 70, 0.7f, {-30}},
    DamageCase{"one_hit_limited_by_max_damage", 100, 50, {150}, 50, 0.5f, {-50}},
    DamageCase{"overkill_goes_below_zero_and_dies_once", 100, Mathf::Infinity, {120}, -20, 0, {-120, D}},
    DamageCase{"dead_part_ignores_further_hits", 100, Mathf::Infinity, {120, 10, 5}, -20, 0, {-120, D}},
    DamageCase{"negative_damage_counts_as_zero_but_is_reported", 100, Mathf::Infinity, {-15}, 100, 1, {0}},
    DamageCase{"not_a_number_counts_as_zero", 100, Mathf::Infinity, {std::nanf("")}, 100, 1, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamageWorld, KillReportsRemainingHealthOnceAndRunsDeath) {
    struct CountingPart : DamageableObject {
        int deaths = 0;
        void DoDeath() override { ++deaths; }
    };
    // A local subclass cannot be registered; AddComponent takes it as it is.
    GameObject* go = GameObject::Create("Part");
    auto* part = go->AddComponent<CountingPart>();
    part->Health = 40;
    part->InitDamageObject();
    part->OnChangeHealthAction.Subscribe(this, [this](float d) { events.push_back(d); });
    part->OnDeathAction.Subscribe(this, [this] { events.push_back(kDeath); });
    // The first call takes the remaining 40, giving -40 and then the death; the second must add
    // nothing to the list or to the counter.
    part->Kill();
    part->Kill();
    EXPECT_EQ(events, (std::vector<float>{-40, kDeath})) << "the health change, then the death, once";
    EXPECT_FLOAT_EQ(part->Health, 0);
    EXPECT_FLOAT_EQ(part->HealthPercent(), 0);
    EXPECT_EQ(part->deaths, 1);
}

TEST_F(DamageWorld, InitialisationHappensOnceAtCreation) {
    DamageableObject* part = MakePart(80, Mathf::Infinity);
    EXPECT_TRUE(part->IsInited());
    EXPECT_FLOAT_EQ(part->InitHealth(), 80);
    // Differs from 80 so that a second initialisation reading the health again would show up as
    // 10.
    part->Health = 10;
    part->InitDamageObject();  // guarded: the remembered health stays
    EXPECT_FLOAT_EQ(part->InitHealth(), 80);
}

TEST_F(DamageWorld, PendingDamageDeliversTheLargestProposalOnce) {
    DamageableObject* part = MakePart(100, Mathf::Infinity);
    DamageableObjectData data(part);
    // Proposals do not add up: of 5, 12 and 8 only 12 is kept, and applying it resets the pending
    // damage to 0.
    data.TrySetMaxDamage(5);
    data.TrySetMaxDamage(12);
    data.TrySetMaxDamage(8);
    data.ApplyDamage();
    EXPECT_EQ(events, std::vector<float>{-12});
    EXPECT_FLOAT_EQ(data.Damage, 0);
    data.ApplyDamage();  // nothing pending: no call at all
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DamageWorld, PendingDamageForADestroyedPartIsDropped) {
    DamageableObject* part = MakePart(100, Mathf::Infinity);
    DamageableObjectData data(part);
    data.TrySetMaxDamage(10);
    // The pending record outlives its part, so applying it must notice that the part is gone,
    // clear the amount and raise no event.
    DestroyImmediate(&part->gameObject());
    data.ApplyDamage();
    EXPECT_FLOAT_EQ(data.Damage, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(DamageWorld, LocalCenterPointIsTheMeanVertexAndIsKept) {
    GameObject* go = GameObject::Create("Panel");
    MeshFilter* mf = go->AddComponent<MeshFilter>();
    auto mesh = std::make_shared<Mesh>();
    // The mean is (1, 1, 1), as z is 4 / 4. The centre of the bounds would be (1, 1, 2), so the
    // two cannot be confused.
    mesh->vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 4}};
    mesh->triangles() = {0, 1, 2, 0, 2, 3};
    mf->mesh = mesh;
    auto* part = go->AddComponent<DamageableObject>();
    EXPECT_EQ(part->LocalCenterPoint(), Vector3(1, 1, 1));
    // A fresh calculation would now give (26, 26, 26); the old answer proves that the first result
    // is cached.
    mesh->vertices[0] = {100, 100, 100};
    EXPECT_EQ(part->LocalCenterPoint(), Vector3(1, 1, 1));

    auto* bare = GameObject::Create("NoMesh")->AddComponent<DamageableObject>();
    EXPECT_EQ(bare->LocalCenterPoint(), Vector3::Zero());
}

TEST_F(DamageWorld, MoveablePartShiftsInItsParentFrame) {
    GameObject* parent = GameObject::Create("Body");
    // With the parent turned a quarter, a shift applied in world space would change the local x
    // instead of the local z.
    parent->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    GameObject* go = GameObject::Create("Door", &parent->transform());
    go->transform().SetLocalPosition({1, 0, 0});
    auto* part = go->AddComponent<MoveableDO>();
    part->MoveObject({0, 0, -0.2f});
    EXPECT_EQ(go->transform().localPosition(), Vector3(1, 0, -0.2f));
}

// Keeps the renderer and both materials of the latest pane, so tests can compare slots by pointer.
// Without a broken material, `broken` stays null.
class GlassWorld : public DamageWorld {
protected:
    // `before` sets more of the pane before it is created (its creation takes what it finds).
    GlassDO* MakePane(bool withBrokenMaterial, const std::function<void(GlassDO&)>& before = {}) {
        GameObject* go = GameObject::Create("Window");
        go->SetActive(false);
        go->AddComponent<MeshFilter>()->generator.kind = "box";
        renderer = go->AddComponent<MeshRenderer>();
        intact = std::make_shared<Material>();
        // Two slots with the glass in the second, so that the index matters.
        renderer->materials = {std::make_shared<Material>(), intact};
        GlassDO* pane = go->AddComponent<GlassDO>();
        pane->GlassMaterialIndex = 1;
        if (withBrokenMaterial) {
            broken = std::make_shared<Material>();
            broken->color = Color::Red();
            pane->BrokenGlassMaterial = MaterialRef(broken);
        }
        // Runs after the defaults, so it can override them, and before activation.
        if (before) before(*pane);
        go->SetActive(true);
        return pane;
    }
    MeshRenderer* renderer = nullptr;
    std::shared_ptr<Material> intact, broken;
};

TEST_F(GlassWorld, BrokenMaterialReplacesTheGlassSlotAndTheRendererStaysOn) {
    GlassDO* pane = MakePane(true);
    pane->SetDamage(1000);
    ASSERT_EQ(renderer->materials.size(), 2u);
    EXPECT_EQ(renderer->materials[1], broken);
    EXPECT_TRUE(renderer->enabled());
}

TEST_F(GlassWorld, BreakingSpraysShardsAndPlaysTheSoundAtThePane) {
    for (bool withClip : {true, false}) {
        SCOPED_TRACE(withClip ? "with a breaking sound" : "without one");
        // Voices are shared by the whole process; leftovers from the first round would spoil the
        // count in the second.
        AudioMixer::Clear();
        GameObject* listener = GameObject::Create("Listener");
        listener->AddComponent<AudioListener>();
        GameObject* shardsGo = GameObject::Create("Shards");
        ParticleSystem* shards = shardsGo->AddComponent<ParticleSystem>();
        GlassDO* pane = MakePane(true, [&](GlassDO& p) {
            p.transform().SetPosition({3, 1, -2});
            p.ShardsParticles = Ref<ParticleSystem>(shards);
            // 4410 samples at 44100 per second outlast the two 0.01 s updates below.
            if (withClip)
                p.DestroyClip = AudioClipRef(AudioClip::FromSamples("glass", std::vector<float>(4410, 0.1f), 44100, true));
        });
        EXPECT_FALSE(shardsGo->activeSelf()) << "the shards wait hidden until the pane breaks";

        pane->SetDamage(1000);
        EXPECT_TRUE(shardsGo->activeSelf());
        EXPECT_TRUE(shards->isPlaying());
        AudioMixer::Update(0.01f);
        if (withClip) {
            ASSERT_EQ(AudioMixer::voices().size(), 1u) << "one breaking sound";
            EXPECT_TRUE(AudioMixer::voices()[0].positional);
            EXPECT_EQ(AudioMixer::voices()[0].position, Vector3(3, 1, -2)) << "where the pane was";
        } else {
            EXPECT_TRUE(AudioMixer::voices().empty());
        }
        pane->SetDamage(1000);
        AudioMixer::Update(0.01f);
        EXPECT_LE(AudioMixer::voices().size(), withClip ? 1u : 0u) << "a broken pane does not break again";
    }
    AudioMixer::Clear();
}

TEST_F(GlassWorld, WithoutABrokenMaterialThePaneVanishes) {
    GlassDO* pane = MakePane(false);
    pane->SetDamage(1000);
    EXPECT_FALSE(renderer->enabled());
}

TEST_F(GlassWorld, GlassSlotOutsideTheMaterialsIsLeftAlone) {
    GlassDO* pane = MakePane(true);
    // Past the two materials and set after creation, so the range has to be checked when the pane
    // breaks.
    pane->GlassMaterialIndex = 7;
    pane->SetDamage(1000);
    EXPECT_TRUE(renderer->enabled());
    EXPECT_NE(renderer->materials[1], broken);
}

} // namespace
} // namespace tg
