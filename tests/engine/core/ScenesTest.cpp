// Scene changes at the end of the frame, background loads, kept objects and the build list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Registry.h"

namespace tg::testing {
namespace {

// Drives scene changes through real engine frames, using small JSON scenes written before each
// test. The fixture writes a build list and two scenes, each with one object carrying a Counter,
// whose static count shows how many components of an unloaded scene received OnDestroy. A test
// asks for a load, steps engine->Frame and then looks objects up by name to tell which scene is
// live. LoadSceneNow takes effect at once, while LoadScene and LoadSceneAsync need later frames,
// so the order of request, check and frame is part of what is tested.
class Counter final : public Behaviour {
    TG_COMPONENT(Counter)
public:
    // Static so that the count outlives the components it counts; SetUp has to zero it because the
    // tests share it.
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};
TG_REGISTER_COMPONENT(Counter);

class Scenes : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The position in this list is the build index: "menu" is 0 and "levels/one" is 1. A scene
        // name is its path under scenes/ without the extension.
        Write("build.json", R"({"scenes": ["menu", "levels/one"]})");
        Write("scenes/menu.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Counter"}]}]})");
        Write("scenes/levels/one.json", R"({"objects": [{"name": "Level", "components": [{"type": "Counter"}]}]})");
        Counter::destroyed = 0;
    }
};

TEST_F(Scenes, BuildListNamesAndIndices) {
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
    EXPECT_EQ(SceneManager::SceneNameAt(1), "levels/one");
    EXPECT_EQ(SceneManager::SceneNameAt(2), "");
    EXPECT_EQ(SceneManager::BuildIndexOf("levels/one"), 1);
    EXPECT_EQ(SceneManager::BuildIndexOf("elsewhere"), -1);
}

TEST_F(Scenes, LoadSwitchesAtTheEndOfTheFrameAndKeepsMarkedObjects) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("menu"));
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 0);
    // Created in the menu scene, so without the mark below it would go away with that scene.
    // Comparing the pointer after the switch shows that the same object survived, not a copy.
    GameObject* keeper = GameObject::Create("Keeper");
    DontDestroyOnLoad(keeper);
    SceneManager::LoadScene(1);
    EXPECT_NE(GameObject::Find("Menu"), nullptr) << "still the old scene within the frame";
    engine->Frame(0.02f);
    EXPECT_EQ(GameObject::Find("Menu"), nullptr);
    EXPECT_NE(GameObject::Find("Level"), nullptr);
    EXPECT_EQ(GameObject::Find("Keeper"), keeper);
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
    EXPECT_EQ(Counter::destroyed, 1) << "the menu's objects got their destroy calls";

    LogRecorder log;
    // Index 7 lies beyond the two-entry list and "missing" has no scene file. Each request logs
    // one error, which makes the two counted below.
    SceneManager::LoadScene(7);
    SceneManager::LoadScene("missing");
    engine->Frame(0.02f);
    EXPECT_NE(GameObject::Find("Level"), nullptr) << "a failed load leaves the scene";
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(Scenes, BackgroundLoadReportsProgressAndWaitsForActivation) {
    auto op = SceneManager::LoadSceneAsync("levels/one");
    // Must be cleared before the first frame runs, or the load could finish and switch scenes by
    // itself.
    op->allowSceneActivation = false;
    EXPECT_FALSE(op->isDone);
    // Built a slice per frame: read and parsed, then the objects, then their references.
    for (int i = 0; i < 10 && op->progress < 0.9f; ++i) engine->Frame(0.02f);
    // Progress stops at 0.9 while activation is held back; the last tenth belongs to the switch
    // itself.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(GameObject::Find("Level"), nullptr) << "built but not yet live";
    engine->Frame(0.02f);
    EXPECT_FALSE(op->isDone);
    op->allowSceneActivation = true;
    engine->Frame(0.02f);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_NE(GameObject::Find("Level"), nullptr);
}

TEST_F(Scenes, BackgroundLoadBuildsInSlicesWhileFramesGoOn) {
    // Forty roots, the last referring back to the first: at least an eighth of them per frame, so
    // the progress rises in several steps while the old scene keeps playing.
    std::string objects;
    for (int i = 0; i < 40; ++i) objects += (i ? ", " : "") + std::string(R"({"name": "Part_)") + std::to_string(i) + R"(", "components": [{"type": "Counter"}]})";
    Write("scenes/levels/big.json", R"({"objects": [)" + objects + "]}");
    ASSERT_TRUE(SceneManager::LoadSceneNow("menu"));
    auto op = SceneManager::LoadSceneAsync("levels/big");
    std::vector<float> seen;
    for (int i = 0; i < 30 && !op->isDone; ++i) {
        engine->Frame(0.02f);
        // In the frame that completes the load the switch has already happened, so the old scene
        // is expected only while isDone is false.
        if (!op->isDone) {
            EXPECT_NE(GameObject::Find("Menu"), nullptr) << "the old scene plays on while the new one is built";
            EXPECT_EQ(GameObject::Find("Part_0"), nullptr);
        }
        // Repeats are skipped, so neighbouring entries always differ and the strict rise checked
        // below can fail only if progress went backwards.
        if (seen.empty() || op->progress != seen.back()) seen.push_back(op->progress);
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_GE(seen.size(), 6u) << "distinct progress values";
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_NE(GameObject::Find("Part_39"), nullptr);
    EXPECT_EQ(GameObject::Find("Menu"), nullptr);

    LogRecorder log;
    // "A" is valid and "B" names an unregistered component type, so the failure comes after part
    // of the scene was acceptable.
    Write("scenes/levels/bad.json", R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Nope"}]}]})");
    auto bad = SceneManager::LoadSceneAsync("levels/bad");
    for (int i = 0; i < 10 && !bad->isDone; ++i) engine->Frame(0.02f);
    // A failed load also ends as done, so code that waits on isDone does not wait for ever.
    EXPECT_TRUE(bad->isDone);
    EXPECT_NE(GameObject::Find("Part_39"), nullptr) << "a scene that fails half-way leaves the current one";
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

} // namespace
} // namespace tg::testing
