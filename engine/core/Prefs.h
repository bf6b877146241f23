#pragma once
// Saved progress: integer values under text keys (exact, case-sensitive).
//
//   int coins = Prefs::GetInt("Total_Coin");
//   Prefs::SetInt("Total_Coin", coins + 5);
//
// Reads come from an in-memory cache, so reading every frame costs a hash look-up. The store is
// in memory until a program opens the database (the window and the headless runner do, in the
// user's data folder: $XDG_DATA_HOME/tengates/progress.db, else ~/.local/share/tengates/; the
// --data-dir option moves it). With a database every write is committed before SetInt returns,
// so nothing is lost when the game is closed or killed. A damaged database file is moved aside
// (progress.db.corrupt-<UTC seconds>) with a logged error and a fresh one is started; a store
// that cannot be written keeps working in memory and logs the failure once.

#include <cstdint>
#include <string>

namespace tg {

class Prefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Switches to the in-memory store (tests; the default), dropping every value.
    static void UseMemory();
    // Opens (creating it when needed) the database at `path`, loading its values into the cache.
    // False, with a logged error, when the folder cannot be made or the file cannot be opened;
    // the store then stays in memory.
    static bool OpenDatabase(const std::string& path);
    // The database path in `dataDir`, or in the user's data folder when `dataDir` is empty.
    static std::string DefaultDatabasePath(const std::string& dataDir = "");
    // The open database's path; empty for the in-memory store.
    static const std::string& DatabasePath();
};

} // namespace tg
