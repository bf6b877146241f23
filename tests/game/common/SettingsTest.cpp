// The settings asset behind B, the unit constants and the designer value wrappers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/common/Settings.h"
#include "support/EngineWorld.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

TEST(C, ConvertsTenMetresPerSecond) {
    // 10 m/s is 36 km/h, so the multiplier has to be 3.6 up to float rounding.
    EXPECT_FLOAT_EQ(10 * C::KPHMult, 36.0f);
    // 10 m/s is about 22.369 mph; the tolerance accepts multipliers from roughly 2.2365 to 2.2375.
    EXPECT_NEAR(10 * C::MPHMult, 22.37f, 0.005f);
}

TEST(ValueWrappers, ConvertToWhatTheyHold) {
    Layer layer = 8;
    int asInt = layer;
    EXPECT_EQ(asInt, 8);
    // The two strings name different levels, so the check below can tell which of them the
    // conversion returns.
    SceneField field{"scenes/levels/level_07.json", "levels/level_03"};
    const std::string& name = field;
    EXPECT_EQ(name, "levels/level_03");  // whatever SceneAsset says
}

// A content folder of its own: B always loads the asset named "Settings".
class SettingsAccess : public testing::EngineWorld {
protected:
    void SetUp() override {
        // The folder carries the running test's name, so tests of this fixture do not share files.
        root = fs::path(TG_BINARY_DIR) / "test_content" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that ended before TearDown may have left files here; they must not leak into this
        // one.
        fs::remove_all(root);
        fs::create_directories(root / "resources");
        fs::create_directories(root / "templates" / "rigs");
        // The folders above must exist first: Write creates none, and an ofstream that cannot open
        // drops the text silently.
        Write("templates/rigs/desk.json", R"({"objects": [{"name": "DeskRig"}]})");
        Write("templates/rigs/phone.json", R"({"objects": [{"name": "PhoneRig"}]})");
        Write("templates/car_a.json", R"({"objects": [{"name": "CarA"}]})");
        Write("templates/car_b.json", R"({"objects": [{"name": "CarB"}]})");
        // Settings points at the other two assets by file name, and GameRules differs from its
        // type name GameSettings, so the values are reachable only by following the reference.
        Write("resources/Settings.json",
              R"({"type": "Settings", "fields": {"GameSettings": "asset:GameRules", "ResourcesSettings": "asset:Templates"}})");
        Write("resources/GameRules.json", R"({"type": "GameSettings", "fields": {"EnumMeasurementSystem": "Mile",
              "AvailableVehicles": ["template:car_a", "template:car_b"]}})");
        Write("resources/Templates.json", R"({"type": "ResourcesSettings", "fields": {
              "PlayerControllerPrefab": "template:rigs/desk", "PlayerControllerPrefab_ForMobile": "template:rigs/phone"}})");
        StartEngine({.scene = "settings_test", .contentRoot = root.string()});
        // The callback captures this fixture, so it must be removed before the fixture goes away.
        sink = Debug::AddSink([this](LogLevel level, const std::string& m) {
            if (level == LogLevel::Error) errors.push_back(m);
        });
    }
    void TearDown() override {
        // Removed before the engine stops, so nothing logged during shutdown reaches errors.
        Debug::RemoveSink(sink);
        StopEngine();
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

    fs::path root;
    int sink = 0;
    std::vector<std::string> errors;
};

TEST_F(SettingsAccess, FirstUseThroughGameSettingsLoadsOnceAndKeepsTheSameObject) {
    // GameSettings is asked for before Settings, so this test's first access goes through the
    // nested asset.
    GameSettings* game = B::GameSettings();
    ASSERT_NE(game, nullptr);
    Settings* settings = B::Settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GameSettings.Get(), game);
    EXPECT_EQ(B::GameSettings(), game);
    EXPECT_EQ(B::Settings(), settings);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SettingsAccess, ReadsTheDesignerValues) {
    GameSettings* game = B::GameSettings();
    ResourcesSettings* res = B::ResourcesSettings();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(game->EnumMeasurementSystem, MeasurementSystem::Mile);
    ASSERT_EQ(game->AvailableVehicles.size(), 2u);
    ASSERT_NE(game->AvailableVehicles[1].Get(), nullptr);
    EXPECT_EQ(game->AvailableVehicles[1]->Name(), "CarB");  // designer order kept
    ASSERT_NE(res->PlayerControllerPrefab_ForMobile.Get(), nullptr);
    EXPECT_EQ(res->PlayerControllerPrefab_ForMobile->Name(), "PhoneRig");
    EXPECT_EQ(res->DefaultGroundDetection.Get(), nullptr);  // not set: absent, not a crash
}

TEST_F(SettingsAccess, AnUnloadedAssetIsLoadedAgain) {
    Settings* first = B::Settings();
    ASSERT_NE(first, nullptr);
    // The Ref is what can be tested after the unload; the raw pointer must not be dereferenced by
    // then.
    Ref<Settings> old(first);
    Resources::UnloadAll();
    EXPECT_FALSE(old);
    // The new pointer is not compared with the first, since a new object may reuse the old
    // address.
    Settings* second = B::Settings();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsAlive());
    ASSERT_NE(B::GameSettings(), nullptr);
    EXPECT_EQ(B::GameSettings()->EnumMeasurementSystem, MeasurementSystem::Mile);
}

TEST_F(SettingsAccess, AMissingAssetGivesNullAndAnError) {
    // SetUp wrote this file, so it has to go before the first call on B.
    fs::remove(root / "resources" / "Settings.json");
    EXPECT_EQ(B::Settings(), nullptr);
    EXPECT_EQ(B::GameSettings(), nullptr);
    EXPECT_EQ(B::ResourcesSettings(), nullptr);
    // Stops the test on an empty list, where front() below would be undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("Settings"), std::string::npos) << errors.front();
}

} // namespace
} // namespace tg
