// Saved progress in SQLite. One table, key → integer; the cache holds every row, so reads never
// touch the file. Writes run in SQLite's autocommit mode with full syncing: when sqlite3_step
// returns, the row is on disk, which is the "written before the call returns" rule.
//
// Opening sorts failures by what they mean for the player's progress. Only a file SQLite finds
// damaged (or that is not a progress store) is moved aside; a locked, unreadable or unwritable
// one is left exactly as it is and the run keeps its values in memory.

#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/core/Log.h"

namespace tg {

namespace {

using Rows = std::unordered_map<std::string, int>;

struct Store {
    Rows cache;
    sqlite3* db = nullptr;  // null: writes stay in memory
    std::string path;
    int lockFd = -1;        // the data folder's instance lock, held while the database is open
    std::string notice;
    bool failureSaid = false;
    int lockWaitMs = 5000;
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
    if (s.lockFd >= 0) ::close(s.lockFd);  // releases the lock
    s.lockFd = -1;
}

// Says once per open what went wrong, in the log and for the screen.
template <class... A>
void Tell(const std::string& fmt, const A&... args) {
    Store& s = S();
    std::string text = detail::FormatLog(fmt, {detail::LogArg(args)...});
    Debug::LogError("{0}", text);
    s.notice = text;
}

enum class Fault { None, Busy, Damaged, Unreadable };

Fault Classify(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK: case SQLITE_ROW: case SQLITE_DONE: return Fault::None;
    case SQLITE_BUSY: case SQLITE_LOCKED: return Fault::Busy;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: case SQLITE_FORMAT: case SQLITE_SCHEMA: case SQLITE_ERROR: return Fault::Damaged;
    default: return Fault::Unreadable;  // CANTOPEN, PERM, IOERR, READONLY, AUTH, FULL, NOMEM, ...
    }
}

struct Opened {
    sqlite3* db = nullptr;
    Rows rows;
    Fault fault = Fault::None;
    std::string why;
    bool readOnly = false;
};

// Opens, checks and reads a database. On any fault the connection is closed again.
Opened TryOpen(const std::string& path, bool readOnly) {
    Opened o;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &o.db, flags, nullptr);
    auto fail = [&](int code) {
        o.fault = Classify(code);
        if (o.fault == Fault::None) o.fault = Fault::Damaged;
        o.why = o.db ? sqlite3_errmsg(o.db) : sqlite3_errstr(code);
        if (o.db) sqlite3_close(o.db);
        o.db = nullptr;
        o.rows.clear();
        return o;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_busy_timeout(o.db, S().lockWaitMs);
    auto step = [&](const char* sql, auto&& onRow) {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(o.db, sql, -1, &st, nullptr);
        if (r == SQLITE_OK)
            while ((r = sqlite3_step(st)) == SQLITE_ROW) onRow(st);
        if (r == SQLITE_DONE) r = SQLITE_OK;
        sqlite3_finalize(st);
        return r;
    };
    // quick_check reads every page: a damaged file is found now, not at a later write.
    std::string check;
    rc = step("PRAGMA quick_check", [&](sqlite3_stmt* st) {
        if (check.empty() && sqlite3_column_text(st, 0)) check = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    });
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        o.fault = Fault::Damaged;
        o.why = "integrity check: " + check.substr(0, 200);
        sqlite3_close(o.db);
        o.db = nullptr;
        return o;
    }
    o.readOnly = readOnly || sqlite3_db_readonly(o.db, "main") == 1;
    bool hasTable = false;
    rc = step("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", [&](sqlite3_stmt*) { hasTable = true; });
    if (rc != SQLITE_OK) return fail(rc);
    if (!hasTable) {
        if (o.readOnly) return o;  // nothing saved yet, and nothing can be
        rc = sqlite3_exec(o.db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    rc = step("SELECT key, value FROM prefs", [&](sqlite3_stmt* st) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (!k) return;
        // Values are 32-bit; anything wider was not written by the game and is clamped.
        sqlite3_int64 v = std::clamp<sqlite3_int64>(sqlite3_column_int64(st, 1), INT32_MIN, INT32_MAX);
        o.rows[reinterpret_cast<const char*>(k)] = static_cast<int>(v);
    });
    if (rc != SQLITE_OK) return fail(rc);
    if (!o.readOnly) {
        sqlite3_exec(o.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        // A folder that refuses new files cannot take the journal, so no write would succeed.
        std::filesystem::path dir = std::filesystem::path(path).parent_path();
        if (::access(dir.empty() ? "." : dir.c_str(), W_OK) != 0) o.readOnly = true;
    }
    return o;
}

std::string UtcStamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// A name for the damaged file that no earlier one (nor its journal files) has taken, even when
// several are moved aside within one second.
std::string AsideName(const std::string& path) {
    std::string base = path + ".corrupt-" + UtcStamp();
    for (int n = 1;; ++n) {
        std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        bool taken = std::filesystem::exists(candidate, ec);
        for (const char* c : kCompanions) taken = taken || std::filesystem::exists(candidate + c, ec);
        if (!taken) return candidate;
    }
}

using Companions = std::vector<std::pair<std::string, std::string>>;  // suffix, bytes

// The journal files as they are before SQLite opens the store: probing a damaged file can make
// SQLite drop a journal it cannot use, and a journal can hold committed data.
Companions ReadCompanions(const std::string& path) {
    Companions out;
    for (const char* c : kCompanions) {
        std::ifstream f(path + c, std::ios::binary);
        if (!f) continue;
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        out.emplace_back(c, std::move(bytes));
    }
    return out;
}

// Moves the damaged file and its journal files aside together, so the journals stay with their
// database. False when the database itself could not be moved.
bool MoveAside(const std::string& path, const std::string& aside, const Companions& before, std::string& why) {
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    for (const auto& [c, bytes] : before) {
        if (std::filesystem::exists(path + c, ec)) {
            std::filesystem::rename(path + c, aside + c, ec);
            if (!ec) {
                // What SQLite may have done to it is undone: the bytes found at start are kept.
                std::ofstream f(aside + c, std::ios::binary | std::ios::trunc);
                f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                continue;
            }
        }
        std::ofstream f(aside + c, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) Debug::LogError("Saved progress journal {0} could not be kept as {1}", path + c, aside + c);
    }
    for (const char* c : kCompanions)  // journals made while probing the damaged file
        if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.first == c; })) std::filesystem::remove(path + c, ec);
    return true;
}

// From now on this run keeps its progress in memory only; what is on disk stays as it is.
void WriteFailed(const std::string& what) {
    Store& s = S();
    std::string why = s.db ? sqlite3_errmsg(s.db) : "";
    if (!s.failureSaid) {
        s.failureSaid = true;
        Tell("Saved progress could not be {0} {1} ({2}); progress of this run is kept in memory only", what, s.path, why);
    }
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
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
    sqlite3_finalize(st);
    if (!ok) WriteFailed("written to");
}

// The instance lock next to the store: -1 with `busy` set when another program holds it; -1
// without `busy` when the lock file cannot be made (a read-only folder, where nothing is written).
int TakeInstanceLock(const std::string& path, bool& busy) {
    busy = false;
    int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::vector<std::pair<std::string, int>> Prefs::AllValues() {
    std::vector<std::pair<std::string, int>> out(S().cache.begin(), S().cache.end());
    std::sort(out.begin(), out.end());
    return out;
}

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
    if (s.db && sqlite3_exec(s.db, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) WriteFailed("cleared in");
}

std::vector<std::pair<std::string, int>> Prefs::All() {
    std::vector<std::pair<std::string, int>> out(S().cache.begin(), S().cache.end());
    std::sort(out.begin(), out.end());
    return out;
}

void Prefs::SetMany(const std::vector<std::pair<std::string, int>>& values) {
    Store& s = S();
    for (const auto& [k, v] : values) s.cache[k] = v;
    if (!s.db) return;
    bool ok = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &st, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < values.size(); ++i) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, values[i].first.c_str(), static_cast<int>(values[i].first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, values[i].second);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        WriteFailed("written to");
    }
}

void Prefs::UseMemory() {
    Close();
    Store& s = S();
    s.cache.clear();
    s.notice.clear();
    s.failureSaid = false;
}

Prefs::OpenResult Prefs::OpenDatabase(const std::string& path) {
    UseMemory();
    Store& s = S();
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) {
        Tell("Saved progress folder {0} cannot be made ({1}); progress of this run is kept in memory only", p.parent_path().string(),
             ec.message());
        return OpenResult::Unavailable;
    }

    bool busy = false;
    int lockFd = TakeInstanceLock(path, busy);
    if (busy) {
        // Another instance plays on this folder: start from its saved values, write nothing.
        Opened o = TryOpen(path, true);
        if (o.db) sqlite3_close(o.db);
        s.cache = std::move(o.rows);
        Tell("Saved progress {0} is in use by another Ten Gates; progress of this run is kept in memory only", path);
        return OpenResult::InUse;
    }

    Companions companions = ReadCompanions(path);
    Opened o = TryOpen(path, false);
    OpenResult result = OpenResult::Opened;
    if (o.fault == Fault::Damaged && std::filesystem::exists(p, ec)) {
        std::string aside = AsideName(path);
        std::string why;
        if (!MoveAside(path, aside, companions, why)) {
            Tell("Saved progress {0} is damaged ({1}) and could not be moved aside ({2}); progress of this run is kept in memory only",
                 path, o.why, why);
            if (lockFd >= 0) ::close(lockFd);
            return OpenResult::Unavailable;
        }
        Tell("Saved progress {0} is damaged ({1}); it was moved to {2} and play goes on from a fresh start", path, o.why, aside);
        o = TryOpen(path, false);
        result = OpenResult::Recovered;
    }
    if (o.fault != Fault::None) {
        if (lockFd >= 0) ::close(lockFd);
        if (o.fault == Fault::Busy) {
            Tell("Saved progress {0} is locked by another program ({1}); progress of this run is kept in memory only and the file is left "
                 "as it is",
                 path, o.why);
            return OpenResult::Locked;
        }
        Tell("Saved progress {0} cannot be read ({1}); progress of this run is kept in memory only and the file is left as it is", path,
             o.why);
        return OpenResult::Unavailable;
    }
    s.cache = std::move(o.rows);
    if (o.readOnly || lockFd < 0) {
        if (o.db) sqlite3_close(o.db);
        if (lockFd >= 0) ::close(lockFd);
        s.failureSaid = true;
        Tell("Saved progress {0} cannot be written (read-only file or folder); progress of this run is kept in memory only", path);
        return OpenResult::ReadOnly;
    }
    s.db = o.db;
    s.path = path;
    s.lockFd = lockFd;
    return result;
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

bool Prefs::Persistent() { return S().db != nullptr; }

const std::string& Prefs::Notice() { return S().notice; }

void Prefs::ClearNotice() { S().notice.clear(); }

void Prefs::SetLockWait(int milliseconds) { S().lockWaitMs = std::max(0, milliseconds); }

} // namespace tg
