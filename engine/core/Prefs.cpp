// Saved progress in SQLite. One table, key → integer; the cache holds every row, so reads never
// touch the file. Writes run in SQLite's autocommit mode: when sqlite3_step returns, the row is
// on disk (journal synced), which is the "written before the call returns" rule.

#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tg {

namespace {

struct Store {
    std::unordered_map<std::string, int> cache;
    sqlite3* db = nullptr;
    std::string path;
    bool writeFailureLogged = false;
};

Store& S() {
    static Store s;
    return s;
}

void Close() {
    Store& s = S();
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.path.clear();
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Opens and checks a database; false when the file is not a usable store (damaged or foreign).
bool TryOpen(const std::string& path, sqlite3*& db, std::unordered_map<std::string, int>& rows, std::string& why) {
    db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        if (db) sqlite3_close(db);
        db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    bool ok = Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
    sqlite3_stmt* st = nullptr;
    if (ok) {
        // quick_check reads every page: a damaged file is found now, not at a later write.
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
             std::string(sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "") == "ok";
        sqlite3_finalize(st);
        st = nullptr;
    }
    if (ok) ok = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(st, 0);
            sqlite3_int64 v = sqlite3_column_int64(st, 1);
            if (!k) continue;
            // Values are 32-bit; anything wider was not written by the game and is clamped.
            if (v > INT32_MAX) v = INT32_MAX;
            if (v < INT32_MIN) v = INT32_MIN;
            rows[reinterpret_cast<const char*>(k)] = static_cast<int>(v);
        }
        ok = rc == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    if (!ok) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        db = nullptr;
        rows.clear();
    }
    return ok;
}

void Write(const std::string& key, const int* value) {
    Store& s = S();
    if (!s.db) return;
    sqlite3_stmt* st = nullptr;
    const char* sql = value ? "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)" : "DELETE FROM prefs WHERE key = ?1";
    bool ok = sqlite3_prepare_v2(s.db, sql, -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (value) sqlite3_bind_int64(st, 2, *value);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok && !s.writeFailureLogged) {
        s.writeFailureLogged = true;
        Debug::LogError("Saved progress could not be written to {0}: {1}; progress of this run is kept in memory only",
                        s.path, sqlite3_errmsg(s.db));
    }
    sqlite3_finalize(st);
}

} // namespace

int Prefs::GetInt(const std::string& key, int defaultValue) {
    auto& c = S().cache;
    auto it = c.find(key);
    return it == c.end() ? defaultValue : it->second;
}

void Prefs::SetInt(const std::string& key, int value) {
    S().cache[key] = value;
    Write(key, &value);
}

bool Prefs::HasKey(const std::string& key) { return S().cache.count(key) != 0; }

void Prefs::DeleteKey(const std::string& key) {
    S().cache.erase(key);
    Write(key, nullptr);
}

void Prefs::DeleteAll() {
    Store& s = S();
    s.cache.clear();
    if (s.db && !Exec(s.db, "DELETE FROM prefs") && !s.writeFailureLogged) {
        s.writeFailureLogged = true;
        Debug::LogError("Saved progress could not be cleared in {0}: {1}", s.path, sqlite3_errmsg(s.db));
    }
}

void Prefs::UseMemory() {
    Close();
    S().cache.clear();
    S().writeFailureLogged = false;
}

bool Prefs::OpenDatabase(const std::string& path) {
    UseMemory();
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) {
        Debug::LogError("Saved progress folder {0} cannot be made ({1}); progress of this run is kept in memory only",
                        p.parent_path().string(), ec.message());
        return false;
    }
    sqlite3* db = nullptr;
    std::unordered_map<std::string, int> rows;
    std::string why;
    if (!TryOpen(path, db, rows, why)) {
        bool exists = std::filesystem::exists(p, ec);
        if (!exists) {
            Debug::LogError("Saved progress {0} cannot be opened ({1}); progress of this run is kept in memory only", path, why);
            return false;
        }
        // A damaged file is kept for inspection, never deleted, and the game starts afresh.
        std::string aside = path + ".corrupt-" + std::to_string(Time::UtcNowSeconds());
        std::filesystem::rename(p, aside, ec);
        for (const char* extra : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path + extra, ec);
        Debug::LogError("Saved progress {0} is damaged ({1}); it was moved to {2} and a fresh one started", path, why, aside);
        rows.clear();
        if (!TryOpen(path, db, rows, why)) {
            Debug::LogError("Saved progress {0} cannot be created ({1}); progress of this run is kept in memory only", path, why);
            return false;
        }
    }
    Store& s = S();
    s.db = db;
    s.path = path;
    s.cache = std::move(rows);
    return true;
}

std::string Prefs::DefaultDatabasePath(const std::string& dataDir) {
    if (!dataDir.empty()) return (std::filesystem::path(dataDir) / "progress.db").string();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (std::filesystem::path(xdg) / "tengates" / "progress.db").string();
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::path(".");
    return (base / ".local" / "share" / "tengates" / "progress.db").string();
}

const std::string& Prefs::DatabasePath() { return S().path; }

} // namespace tg
