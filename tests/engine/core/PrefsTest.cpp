// Saved progress: the cache, the database across reopening, and every way opening or writing can
// fail without losing what is on disk: damaged, locked, in use, unwritable, full.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.h"
#include "engine/core/Prefs.h"

namespace tg::testing {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so two calls can be compared for an exact match of a file. A file that can't be
// opened gives an empty string rather than an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces whatever the file held: an ofstream opened this way truncates first.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// Prefs is static state shared by the whole process, so each test must leave it closed. UseMemory
// is how these tests close a database: it drops the loaded values and lets go of the file, which
// can then be read, damaged or reopened.
class PrefsStore : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        fs::create_directories(root / "data");
    }
    void TearDown() override {
        // Comes before the base teardown so that no database under the test's folder is still open
        // by then. The lock wait is reset because one test shortens it.
        Prefs::UseMemory();
        Prefs::SetLockWait(5000);
        ContentTest::TearDown();
    }
    std::string Db() { return (root / "data" / "progress.db").string(); }
    // Lists moved stores and their moved -wal files alike. Sorted because a directory iterator
    // gives no fixed order.
    std::vector<fs::path> Aside() {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(root / "data"))
            if (e.path().filename().string().find("progress.db.corrupt-") == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A store holding `keys` rows, closed again.
    void MakeStore(int keys) {
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
        std::vector<std::pair<std::string, int>> rows;
        // Each row's value is its own number, so PrchasedVehicle2 holds 2. Later tests read that
        // row to see whether the saved data survived.
        for (int i = 0; i < keys; ++i) rows.emplace_back("PrchasedVehicle" + std::to_string(i), i);
        Prefs::SetMany(rows);
        Prefs::SetInt("Total_Coin", 7);
        Prefs::UseMemory();
    }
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
    EXPECT_FALSE(Prefs::Persistent());
}

TEST_F(PrefsStore, DatabaseKeepsValuesAcrossReopening) {
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    EXPECT_TRUE(Prefs::Persistent());
    EXPECT_TRUE(Prefs::Notice().empty());
    Prefs::SetInt("PrchasedVehicle3", 1);
    // The smallest int, spelled as a sum because 2147483648 alone doesn't fit an int.
    Prefs::SetInt("Current_Level_number", -2147483647 - 1);
    Prefs::SetInt("CameraIndex0", 2);
    Prefs::DeleteKey("CameraIndex0");
    Prefs::SetMany({{"CameraIndex1", 3}, {"Total_Coin", 40}});
    Prefs::UseMemory();
    // The value is gone from memory, so what is read after reopening must come from the file.
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle3"), 0);
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    // All() is compared as a list, so the order counts too: sorted by key, without the deleted
    // CameraIndex0.
    std::vector<std::pair<std::string, int>> all = {
        {"CameraIndex1", 3}, {"Current_Level_number", -2147483647 - 1}, {"PrchasedVehicle3", 1}, {"Total_Coin", 40}};
    EXPECT_EQ(Prefs::All(), all);
    Prefs::DeleteAll();
    Prefs::UseMemory();
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    EXPECT_TRUE(Prefs::All().empty());
}

// Damaged files of several kinds are moved aside with their journal files, under names that
// stay unique when two are moved within one second; play goes on from a fresh store.
TEST_F(PrefsStore, DamagedFileIsMovedAsideWithItsJournalsAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        int truncateTo;      // bytes of a real store kept; 0: `bytes` instead
        std::string bytes;
    };
    std::string random(5000, '\0');
    // A fixed pattern, the same on every run: byte 0 is 0, byte 1 is 187 (2654435761 >> 13 is
    // 324027, of which the low eight bits are kept).
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    const Case cases[] = {
        {"random bytes", 0, random},
        {"a database header over garbage", 0, "SQLite format 3" + std::string(4096, '\x7f')},
        {"a truncated store", 6000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "data");
        fs::create_directories(root / "data");
        if (c.truncateTo > 0) {
            MakeStore(600);
            // The store must be longer than the cut, since resize_file would otherwise extend it
            // with zeros. 600 rows are there to make it so.
            ASSERT_GT(fs::file_size(Db()), static_cast<uintmax_t>(c.truncateTo));
            fs::resize_file(Db(), c.truncateTo);
        } else {
            WriteFile(Db(), c.bytes);
        }
        // Taken after the damage and before any open, to show later that the moved file kept these
        // exact bytes.
        const std::string damaged = ReadFile(Db());
        WriteFile(Db() + "-wal", "committed frames");
        for (int round = 0; round < 2; ++round) {
            // What was set aside before this round: nothing in the first, two files in the second.
            // The newcomers are found by comparing against it.
            std::vector<fs::path> earlier = Aside();
            LogRecorder log;
            ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Recovered);
            EXPECT_TRUE(Prefs::Persistent());
            EXPECT_EQ(Prefs::GetInt("Total_Coin"), 0);
            std::vector<fs::path> now = Aside();
            ASSERT_EQ(now.size(), earlier.size() + 2) << "the store and its -wal file moved";
            fs::path moved;
            for (auto& a : now)
                if (std::find(earlier.begin(), earlier.end(), a) == earlier.end() && a.string().find("-wal") == std::string::npos) moved = a;
            // One message, in the log and for the screen, naming both files.
            EXPECT_NE(Prefs::Notice().find(Db() + " "), std::string::npos) << Prefs::Notice();
            EXPECT_NE(Prefs::Notice().find(moved.string()), std::string::npos) << Prefs::Notice();
            EXPECT_TRUE(log.Contains(Prefs::Notice()));
            EXPECT_EQ(log.Count(LogLevel::Error), 1);
            // SQLite would take a -wal file left at this name as belonging to the fresh database.
            EXPECT_FALSE(fs::exists(Db() + "-wal"));
            Prefs::SetInt("Total_Coin", 5);
            Prefs::UseMemory();
            ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
            EXPECT_EQ(Prefs::GetInt("Total_Coin"), 5);
            Prefs::UseMemory();
            // Damage the fresh store too: the second move within the second takes a new name.
            WriteFile(Db(), damaged);
            WriteFile(Db() + "-wal", "committed frames");
        }
        fs::remove(Db());
        fs::remove(Db() + "-wal");
        std::vector<fs::path> aside = Aside();
        int stores = 0, wals = 0;
        for (auto& a : aside) {
            // The length test comes first: for a shorter name, size() - 4 would wrap around to a
            // huge position.
            bool wal = a.string().size() > 4 && a.string().substr(a.string().size() - 4) == "-wal";
            (wal ? wals : stores) += 1;
            if (wal) {
                EXPECT_EQ(ReadFile(a), "committed frames");
                EXPECT_TRUE(fs::exists(a.string().substr(0, a.string().size() - 4))) << "each journal sits by its store";
            } else {
                EXPECT_EQ(ReadFile(a), damaged);
            }
        }
        // Two rounds, each moving one store and one -wal file. A name used twice would have
        // overwritten the first round's file and left fewer.
        EXPECT_EQ(stores, 2);
        EXPECT_EQ(wals, 2);
        Prefs::UseMemory();
    }
}

// A store another program holds locked is waited for, then left alone: the run plays on from
// memory, and the other program's data survives.
TEST_F(PrefsStore, LockedStoreIsLeftAloneAndTheRunPlaysFromMemory) {
    MakeStore(3);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &other), SQLITE_OK);
    // The transaction stays open, with 70 written but not committed, until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 70 WHERE key = 'Total_Coin';", nullptr, nullptr, nullptr),
              SQLITE_OK);
    Prefs::SetLockWait(150);
    LogRecorder log;
    EXPECT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Locked);
    EXPECT_FALSE(Prefs::Persistent());
    EXPECT_NE(Prefs::Notice().find("locked"), std::string::npos) << Prefs::Notice();
    Prefs::SetInt("Total_Coin", 1);
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 1);
    EXPECT_TRUE(Aside().empty());
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    // 70 is the other program's value. 7 would mean its update was lost, 1 that this run's write
    // reached the file.
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 70);
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle2"), 2);
}

// A second instance on the same data folder starts from the saved values but never writes, so
// the first instance's progress is never overwritten from a stale copy.
TEST_F(PrefsStore, SecondInstanceOnTheFolderPlaysFromMemory) {
    MakeStore(3);
    // Plays the first instance from within this process. That works because flock locks belong to
    // the open file, so a second open of the same path conflicts even in one process.
    int first = ::open((Db() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(first, 0);
    // LOCK_NB makes this fail at once rather than hang if the lock were still held after
    // MakeStore.
    ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::InUse);
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 7);
    EXPECT_NE(Prefs::Notice().find("in use"), std::string::npos) << Prefs::Notice();
    Prefs::SetInt("Total_Coin", 1000);
    ::close(first);
    // Closing the descriptor above released the lock, so this open gets the store. The 1000 set
    // meanwhile stayed in memory.
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 7);
}

// A full disk (here a file size limit) fails a write: the run keeps its values in memory, says so
// once, and the file on disk is neither truncated nor changed.
TEST_F(PrefsStore, FullDiskKeepsProgressInMemoryAndTheFileIntact) {
    MakeStore(50);
    const std::string before = ReadFile(Db());
    // Opened before the limit is set, so that the writes fail and not the opening.
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With it ignored, a write past the limit
    // returns an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Only the soft limit drops. The hard one stays, so the process may raise it again without
    // privileges.
    tight.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    int failures = 0;
    {
        LogRecorder log;
        for (int i = 0; i < 5; ++i) Prefs::SetInt("Total_Coin", 100 + i);
        Prefs::SetMany({{"PrchasedVehicle1", 9}});
        Prefs::DeleteKey("PrchasedVehicle2");
        // Counted now but checked after the limit is lifted, as the limit covers every file this
        // process writes.
        failures = log.Count(LogLevel::Error);
    }
    // The limit goes first: with the old handler back, a write past it could end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // Seven calls try to write (five SetInt, one SetMany, one DeleteKey), yet one error is logged.
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(Prefs::Persistent());
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 104);
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle1"), 9);
    EXPECT_NE(Prefs::Notice().find("kept in memory"), std::string::npos) << Prefs::Notice();
    Prefs::UseMemory();
    // The limit is already lifted when UseMemory runs, so equal bytes also show that closing does
    // not flush the memory values to disk.
    EXPECT_EQ(ReadFile(Db()), before);
    ASSERT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Opened);
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 7);
    // The delete happened in memory only, so the row is back.
    EXPECT_EQ(Prefs::GetInt("PrchasedVehicle2"), 2);
}

// Permission failures (not testable as root, who passes every permission check).
TEST_F(PrefsStore, UnreadableOrReadOnlyStoreIsLeftAsItIs) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    MakeStore(3);
    const std::string before = ReadFile(Db());
    // The folder can be listed and entered, but nothing can be created in it. The store itself
    // stays readable, hence the saved 7 below.
    fs::permissions(root / "data", fs::perms::owner_read | fs::perms::owner_exec);
    // The checks up to the last permission change are EXPECTs: an ASSERT returning early would
    // leave the folder or file locked down.
    EXPECT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::ReadOnly);
    EXPECT_EQ(Prefs::GetInt("Total_Coin"), 7);
    Prefs::SetInt("Total_Coin", 8);
    EXPECT_FALSE(Prefs::Notice().empty());
    Prefs::UseMemory();
    fs::permissions(root / "data", fs::perms::owner_all);
    // Now the folder is writable and the file unreadable, so there are no saved values to start
    // from.
    fs::permissions(Db(), fs::perms::none);
    EXPECT_EQ(Prefs::OpenDatabase(Db()), Prefs::OpenResult::Unavailable);
    EXPECT_FALSE(Prefs::Notice().empty());
    Prefs::UseMemory();
    fs::permissions(Db(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(Db()), before);
    // A store that can't be read must not be mistaken for a damaged one and moved aside.
    EXPECT_TRUE(Aside().empty());
}

TEST(PrefsPaths, DataFolderRules) {
    EXPECT_EQ(Prefs::DefaultDatabasePath("/tmp/x"), "/tmp/x/progress.db");
    std::string def = Prefs::DefaultDatabasePath();
    // Only the end of the path is checked, so the folder above it may differ between machines.
    EXPECT_NE(def.find("tengates/progress.db"), std::string::npos);
}

} // namespace
} // namespace tg::testing
