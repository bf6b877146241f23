// Saved progress: the cache, the database across reopening, and a damaged file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreFixture.h"
#include "engine/core/Prefs.h"

namespace tg::testing {
namespace {

class PrefsStore : public ContentTest {
protected:
    void TearDown() override {
        Prefs::UseMemory();
        ContentTest::TearDown();
    }
    std::string Db() { return (root / "data" / "progress.db").string(); }
};

TEST_F(PrefsStore, MemoryStoreReadsDefaultsAndLastWrites) {
    Prefs::UseMemory();
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 0);
    EXPECT_EQ(Prefs::GetInt("Quality", 3), 3);
    EXPECT_FALSE(Prefs::HasKey("Total_Coin"));
    Prefs::SetInt("Total_Coin", 250);
    Prefs::SetInt("total_coin", 1);  // keys are case-sensitive
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 250);
    Prefs::DeleteKey("Total_Coin");
    EXPECT_EQ(Prefs::GetInt("Total_Coin", -1), -1);
    EXPECT_TRUE(Prefs::DatabasePath().empty());
}

TEST_F(PrefsStore, DatabaseKeepsValuesAcrossReopening) {
    ASSERT_TRUE(Prefs::OpenDatabase(Db()));
    Prefs::SetInt("PrchasedVehicle3", 1);
    Prefs::SetInt("Current_Level_number", -2147483647 - 1);
    Prefs::SetInt("CameraIndex0", 2);
    Prefs::DeleteKey("CameraIndex0");
    Prefs::UseMemory();
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle3"), 0);
    ASSERT_TRUE(Prefs::OpenDatabase(Db()));
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle3"), 1);
    EXPECT_EQ(Prefs::GetInt("Current_Level_number"), -2147483647 - 1);
    EXPECT_FALSE(Prefs::HasKey("CameraIndex0"));
    Prefs::DeleteAll();
    Prefs::UseMemory();
    ASSERT_TRUE(Prefs::OpenDatabase(Db()));
    EXPECT_FALSE(Prefs::HasKey("PrchasedVehicle3"));
}

TEST_F(PrefsStore, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    std::filesystem::create_directories(root / "data");
    {
        std::ofstream f(Db(), std::ios::binary);
        f << "SQLite format 3" << std::string(4096, '\x7f');  // looks like a database, is not one
    }
    LogRecorder log;
    ASSERT_TRUE(Prefs::OpenDatabase(Db()));
    EXPECT_TRUE(log.Contains("is damaged"));
    Prefs::SetInt("Total_Coin", 5);
    Prefs::UseMemory();
    ASSERT_TRUE(Prefs::OpenDatabase(Db()));
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 5);
    int asideFiles = 0;
    for (auto& e : std::filesystem::directory_iterator(root / "data"))
        if (e.path().filename().string().find("progress.db.corrupt-") == 0) ++asideFiles;
    EXPECT_EQ(asideFiles, 1);
}

TEST(PrefsPaths, DataFolderRules) {
    EXPECT_EQ(Prefs::DefaultDatabasePath("/tmp/x"), "/tmp/x/progress.db");
    std::string def = Prefs::DefaultDatabasePath();
    EXPECT_NE(def.find("tengates/progress.db"), std::string::npos);
}

} // namespace
} // namespace tg::testing
