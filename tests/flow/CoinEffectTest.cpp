// The coin effect: bursts, the pool, the sound modes, the counter, coins cut short, and the pickup
// on samples/gate's road.

#include <gtest/gtest.h>

#include "../support/EngineWorld.h"
#include "LevelFlowWorld.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/CoinEffect.h"

namespace tg::testing {
namespace {

// Builds the effect by hand on a bare canvas: a counter, a pop point and the coin template, all
// wired through references. Tests then step the engine in 0.02 s frames and read the result from
// the "Total_Coin" key, held in memory, so balance, pool and label can be checked after any frame.
class Coins : public EngineWorld {
protected:
    void SetUp() override {
        StartEngine({});
        Prefs::UseMemory();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        GameObject* counterObj = GameObject::Create("Counter", &canvas->transform());
        counterObj->AddComponent<RectTransform>()->SetAnchoredPosition({700, 400});
        label = counterObj->AddComponent<Text>();
        counter = counterObj->AddComponent<ItemDisplayer>();
        counter->_itemDisplay = Ref<Text>(label);
        effectObj = GameObject::Create("Effect", &canvas->transform());
        effectObj->AddComponent<RectTransform>();
        sound = effectObj->AddComponent<AudioSource>();
        sound->playOnAwake = false;
        effect = effectObj->AddComponent<CollectingEffectController>();
        GameObject* pop = GameObject::Create("Pop", &effectObj->transform());
        pop->AddComponent<RectTransform>();
        effect->_itemDisplayer = Ref<Transform>(&counterObj->transform());
        effect->_popPosition = Ref<Transform>(&pop->transform());
        effect->_itemPrefab = Ref<GameObject>(Resources::LoadTemplate("ui/coin"));
        // A fatal failure here ends SetUp and keeps the test body from running, so no test bursts
        // coins without a template.
        ASSERT_TRUE(effect->_itemPrefab) << "the coin template";
        // Silent unless a test picks a mode; CoinSound sets its own before the burst.
        effect->_playSoundMode = PLAY_SOUND_MODE::NONE;
        engine->Frame(0.02f);
    }
    void TearDown() override {
        StopEngine();
        Prefs::UseMemory();
    }
    int Balance() const { return Prefs::GetInt("Total_Coin"); }
    int Running() const {
        int n = 0;
        // The null check comes first, so an empty pool entry counts as idle.
        for (const auto& c : effect->_itemList) n += c && c->_animationRunning;
        return n;
    }
    // Frames until every coin has landed (at most `seconds`); the balance after each frame.
    std::vector<int> Land(float seconds = 5) {
        std::vector<int> seen{Balance()};
        // At 50 frames a second the default limit is 250 frames. Running coins alone would not do
        // as the condition: between two launches none may be in flight while others still wait.
        // Only changes are recorded, so two coins landing in one frame would give a single step of
        // 100.
        for (int i = 0; i < seconds * 50 && (Running() > 0 || effect->PendingCoins() > 0); ++i) {
            engine->Frame(0.02f);
            if (Balance() != seen.back()) seen.push_back(Balance());
        }
        return seen;
    }

    GameObject* effectObj = nullptr;
    CollectingEffectController* effect = nullptr;
    ItemDisplayer* counter = nullptr;
    Text* label = nullptr;
    AudioSource* sound = nullptr;
};

TEST_F(Coins, ABurstOfFivePaysFiftyAsEachCoinArrives) {
    effect->CollectItem(5);
    EXPECT_EQ(Balance(), 0);
    // The leading 0 is the balance before the first landing; each coin then adds 50 in a frame of
    // its own.
    EXPECT_EQ(Land(), (std::vector<int>{0, 50, 100, 150, 200, 250}));
    EXPECT_EQ(label->text, "250");
    EXPECT_EQ(effect->_itemList.size(), 5u);
    for (const auto& c : effect->_itemList) EXPECT_FALSE(c->_image->enabled()) << "a landed coin is hidden";
}

TEST_F(Coins, ASecondBurstInFlightGrowsThePoolALaterOneReusesIt) {
    effect->_emissionRate = 0;
    effect->CollectItem(3);
    // With no pause one coin launches at the call and one on each frame after it, so four frames
    // are enough for all three to be up, and too few for one to land.
    for (int i = 0; i < 4; ++i) engine->Frame(0.02f);
    ASSERT_EQ(Running(), 3);
    effect->CollectItem(3);
    // Six coins at 50 each make 300; the three of the last burst bring it to 450.
    EXPECT_EQ(Land().back(), 300);
    EXPECT_EQ(effect->_itemList.size(), 6u) << "every position whose coin was running got a new one";
    effect->CollectItem(3);
    EXPECT_EQ(Land().back(), 450);
    EXPECT_EQ(effect->_itemList.size(), 6u) << "idle coins are reused";
}

TEST_F(Coins, WithNoPauseBetweenCoinsTheyLaunchOnConsecutiveFrames) {
    effect->_emissionRate = 0;
    effect->CollectItem(3);
    EXPECT_EQ(Running(), 1) << "the first at once";
    engine->Frame(0.02f);
    EXPECT_EQ(Running(), 2);
    engine->Frame(0.02f);
    EXPECT_EQ(Running(), 3);
}

struct SoundCase {
    const char* name;
    PLAY_SOUND_MODE mode;
    int playsAtLaunch;
    int playsAtEnd;
};

class CoinSound : public Coins, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(CoinSound, PlaysAsTheModeSays) {
    effect->_playSoundMode = GetParam().mode;
    effect->_emissionRate = 0;
    // The play id is compared with its value before the burst, so its growth is the number of
    // plays.
    const uint64_t before = sound->Internal_PlayId();
    effect->CollectItem(4);
    // The first coin leaves at the call and the other three on the next three frames, so all four
    // have launched by the first check.
    for (int i = 0; i < 4; ++i) engine->Frame(0.02f);
    EXPECT_EQ(sound->Internal_PlayId() - before, static_cast<uint64_t>(GetParam().playsAtLaunch));
    Land();
    EXPECT_EQ(sound->Internal_PlayId() - before, static_cast<uint64_t>(GetParam().playsAtEnd));
}

INSTANTIATE_TEST_SUITE_P(Modes, CoinSound,
                         ::testing::Values(SoundCase{"none", PLAY_SOUND_MODE::NONE, 0, 0},
                                           SoundCase{"at_beginning", PLAY_SOUND_MODE::AT_BEGINNING, 4, 4},
                                           SoundCase{"at_the_end", PLAY_SOUND_MODE::AT_THE_END, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Coins, TheCounterShowsAnyChangeAtTheNextFrame) {
    // Written straight to the store, past the effect, so the counter has to read the key itself.
    Prefs::SetInt("Total_Coin", 999);
    engine->Frame(0.02f);
    EXPECT_EQ(label->text, "999");
    EXPECT_EQ(counter->_itemQuantity, 999);
}

TEST_F(Coins, CoinsCutShortAndCoinsNotYetLaunchedArePaidAll) {
    // Ten coins in all, 4 now and 6 by the delayed call, worth 500 together.
    effect->_callQuantity = 6;
    effect->CollectItem(4);
    effect->Call_collectItem();   // 6 more in 1 s
    for (int i = 0; i < 5; ++i) engine->Frame(0.02f);
    ASSERT_GT(Running(), 0);
    ASSERT_LT(Balance(), 500);
    effectObj->SetActive(false);   // the screen goes before the coins land
    // No frame runs between hiding the effect and this check, so the whole debt must be paid
    // during the deactivation.
    EXPECT_EQ(Balance(), 500);
    // Two seconds outlast the 1 s delay of the second call, which would show up here as a balance
    // above 500 if it still paid.
    engine->Simulate(2, 0.02f);
    EXPECT_EQ(Balance(), 500) << "and nothing twice";
}

// The pickup on the road, in the level.
using CoinPickup = LevelFlowWorld;

TEST_F(CoinPickup, DrivingThroughTheCoinBurstsItsCoinsToTheCounter) {
    PlaceCar(0, 85);
    drive.acceleration = 1;
    engine->Frame(0.02f);
    ASSERT_TRUE(RunUntil([] { return GameObject::Find("CoinPickup") == nullptr; }, 4)) << "the car never took it";
    EXPECT_EQ(Key("Total_Coin"), 0) << "paid as the coins arrive";
    ASSERT_TRUE(RunUntil([] { return Key("Total_Coin") == 250; }, 3));
    EXPECT_EQ(Obj("FlowUI/HUD/Coins/Amount")->GetComponent<Text>()->text, "250");
}

} // namespace
} // namespace tg::testing
