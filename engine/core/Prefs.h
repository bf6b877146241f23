#pragma once
// Saved progress: integer values under text keys (exact, case-sensitive).
//
//   int coins = Prefs::GetInt("Total_Coin");
//   Prefs::SetInt("Total_Coin", coins + 5);
//
// Reads come from an in-memory cache, so reading every frame costs a hash look-up. The store is
// in memory until a program opens the database (the window does in the user's data folder:
// $XDG_DATA_HOME/tengates/progress.db, else ~/.local/share/tengates/; the headless runner only
// with --data-dir, which moves it for both). With a database every write is committed before
// SetInt returns, so nothing is lost when the game is closed or killed.
//
// What is on disk is never deleted or truncated by a failure:
//   - a file that fails its integrity check is moved aside (progress.db.corrupt-<UTC time>, its
//     journal files moved with it) and play goes on from a fresh store;
//   - a store locked by another program is waited for, then the run goes on in memory;
//   - a store that cannot be read or written (permissions, read-only folder, full disk) keeps
//     the values in memory for the run;
//   - a second instance on the same data folder (a lock file next to the store) plays from the
//     saved values in memory and writes nothing.
// Each of these says so once in the log and in Notice(), for the game to show on screen.

#include <string>
#include <utility>
#include <vector>

namespace tg {

class Prefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Every stored key with its value, sorted by key (a replay starts from the same progress).
    static std::vector<std::pair<std::string, int>> AllValues();

    // Every key with its value, sorted by key (for exporting progress).
    static std::vector<std::pair<std::string, int>> All();
    // Writes every pair in one transaction: on disk all together or not at all (importing).
    static void SetMany(const std::vector<std::pair<std::string, int>>& values);

    enum class OpenResult {
        Opened,     // the database is in use; writes reach the disk
        Recovered,  // the file was damaged and moved aside; a fresh database is in use
        ReadOnly,   // values were read, but writes stay in memory (read-only file or folder)
        Locked,     // another program held the file too long; values in memory, file untouched
        InUse,      // another instance holds the data folder; its saved values, in memory
        Unavailable // the file or folder cannot be read or made; defaults, in memory
    };

    // Switches to the in-memory store (tests; the default), dropping every value and the notice.
    static void UseMemory();
    // Opens (creating it when needed) the database at `path`, loading its values into the cache.
    // Every result but Opened and Recovered leaves the store in memory for the run.
    static OpenResult OpenDatabase(const std::string& path);
    // The database path in `dataDir`, or in the user's data folder when `dataDir` is empty.
    static std::string DefaultDatabasePath(const std::string& dataDir = "");
    // The open database's path; empty for the in-memory store.
    static const std::string& DatabasePath();
    // True when writes reach the disk.
    static bool Persistent();

    // What the player should be told about the store (a damaged file moved aside, progress kept
    // in memory only, ...); empty when all is well. Stays until ClearNotice or the next open.
    static const std::string& Notice();
    static void ClearNotice();

    // How long a locked database is waited for at open and at each write, in milliseconds.
    static void SetLockWait(int milliseconds);
};

} // namespace tg
