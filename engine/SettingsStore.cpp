#include "engine/SettingsStore.h"

#include "engine/BadFile.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/PrivateFiles.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Bound text is only read while the statement steps, and every use ends by
// clearing the bindings, so SQLite need not copy it (SQLITE_STATIC).
constexpr sqlite3_destructor_type kNoCopy = nullptr;

// Leaves the statement ready for the next call however this one ends.
struct StatementUse {
    // Declare it after the lock guard: it is then destroyed first, so the reset still happens
    // under the mutex. A SELECT that is not reset would keep its read transaction open and hold up
    // a checkpoint.
    sqlite3_stmt* stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), kNoCopy);
}

std::string FloatText(double value) { return ShortestText(value); }

} // namespace

struct SettingsStore::Entry {
    Kind kind = Kind::Int;
    int64_t integer = 0;
    double number = 0;
    std::string text;
};

SettingsStore::SettingsStore(sqlite3* db, fs::path path) : db_(db), path_(std::move(path)) {}

SettingsStore::~SettingsStore() {
    // Statements go first, since sqlite3_close refuses while one is left. Finalizing null does
    // nothing, so a store whose opening stopped halfway is destroyed the same way.
    for (auto* stmt : {select_, upsert_, erase_, eraseAll_}) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

std::unique_ptr<SettingsStore> SettingsStore::TryOpen(const fs::path& file, bool& badFile, std::string& error) {
    badFile = false;
    std::string name = file.empty() ? ":memory:" : file.string();
    // A real file of this name needs the "./", or SQLite would open a database in memory instead.
    if (!file.empty() && name == ":memory:") name = "./" + name;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    // The store owns the connection from here on, so each early return below closes it.
    std::unique_ptr<SettingsStore> store(new SettingsStore(db, file));
    // Another copy of the game (or a tool) may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);

    auto fail = [&](int code, bool fileAtFault) -> std::unique_ptr<SettingsStore> {
        error = sqlite3_errmsg(db);
        badFile = fileAtFault || IsBadSqliteFileCode(code);
        return nullptr;
    };

    // Checked before the setup, which writes to the file.
    if (!CheckSqliteFile(db, badFile, error)) return nullptr;
    // WAL with NORMAL sync: a commit survives the game crashing, and slider
    // drags that write every frame do not wait on the disk.
    const char* setup = "PRAGMA journal_mode = WAL;"
                        "PRAGMA synchronous = NORMAL;"
                        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
    if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, false);

    // These fail on a settings table of another shape: not our file.
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&store->select_, "SELECT kind, value FROM settings WHERE key = ?1"},
        {&store->upsert_, "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&store->erase_, "DELETE FROM settings WHERE key = ?1"},
        {&store->eraseAll_, "DELETE FROM settings"},
    };
    // CREATE TABLE IF NOT EXISTS keeps a settings table that is already there, so one without a
    // kind column fails here with SQLITE_ERROR, which puts the file at fault. The mask drops the
    // extended bits of a code: 257 & 0xff is 1, SQLITE_ERROR.
    for (auto& s : statements)
        if ((rc = sqlite3_prepare_v2(db, s.sql, -1, s.stmt, nullptr)) != SQLITE_OK)
            return fail(rc, (rc & 0xff) == SQLITE_ERROR);
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    bool badFile = false;
    std::string error;
    auto store = TryOpen({}, badFile, error);
    if (!store) throw std::runtime_error("Settings: cannot create an in-memory database: " + error);
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::OpenFile(const fs::path& file) {
    std::error_code ec;
    // A failure here shows up as the open failing, with SQLite's reason.
    MakePrivateFile(file);

    bool badFile = false;
    std::string error;
    if (auto store = TryOpen(file, badFile, error)) return store;

    // Only a file whose content is at fault is moved; a locked or unreadable
    // one is left alone, and this run keeps its settings in memory.
    if (badFile && fs::is_regular_file(file, ec)) {
        fs::path aside = BadFileAsideName(file);
        if (!MoveBadFileAside(file, aside, ec)) {
            Log::Warning("Settings file " + file.string() + " cannot be read (" + error + ") nor moved to " +
                         aside.string() + " (" + ec.message() + "); settings will not be kept this run");
            return InMemory();
        }
        Log::Warning("Settings file " + file.string() + " cannot be read (" + error + "); moved it to " +
                     aside.string() + " and started a new one");
        if (auto store = TryOpen(file, badFile, error)) return store;
    }
    Log::Warning("Settings file " + file.string() + " cannot be opened (" + error +
                 "); settings will not be kept this run");
    return InMemory();
}

// Only builds the path; OpenFile creates the folders. With XDG_CONFIG_HOME unset and HOME=/home/me
// it gives /home/me/.config/molarion/settings.sqlite. An empty variable counts as unset.
fs::path SettingsStore::DefaultPath() {
    fs::path base;
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        base = ".config"; // no home at all: beside the working directory
    return base / "molarion" / "settings.sqlite";
}

// Call it with the mutex held and before the connection is used again, since sqlite3_errmsg
// describes the latest call on it.
void SettingsStore::Report(std::string_view what, std::string_view key) const {
    Log::Warning("Settings: could not " + std::string(what) + " '" + std::string(key) + "': " + sqlite3_errmsg(db_));
}

// bindValue fills ?3 and runs under the mutex, so it must not call back into the store. The upsert
// replaces the kind along with the value: SetInt on a text key turns it into an integer key.
void SettingsStore::Write(std::string_view key, Kind kind, const std::function<int(sqlite3_stmt*)>& bindValue) {
    std::lock_guard lock(mutex_);
    StatementUse use{upsert_};
    if (BindText(upsert_, 1, key) != SQLITE_OK || sqlite3_bind_int(upsert_, 2, static_cast<int>(kind)) != SQLITE_OK ||
        bindValue(upsert_) != SQLITE_OK || sqlite3_step(upsert_) != SQLITE_DONE)
        Report("save", key);
}

void SettingsStore::SetInt(std::string_view key, int64_t value) {
    Write(key, Kind::Int, [&](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 3, value); });
}

void SettingsStore::SetFloat(std::string_view key, double value) {
    // SQLite stores NaN as NULL; reading gives NaN back.
    Write(key, Kind::Float, [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, 3, value); });
}

// The value column has no declared type, so SQLite keeps "007" as text rather than turning it into
// 7.
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Write(key, Kind::Text, [&](sqlite3_stmt* s) { return BindText(s, 3, value); });
}

// False covers a missing key, which is normal and not logged, as well as a failure, which is. In
// both cases out is left untouched.
bool SettingsStore::Read(std::string_view key, Entry& out) const {
    std::lock_guard lock(mutex_);
    StatementUse use{select_};
    if (BindText(select_, 1, key) != SQLITE_OK) {
        Report("read", key);
        return false;
    }
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) {
        Report("read", key);
        return false;
    }
    // The Kind numbers are stored in the file, so renumbering them would misread existing
    // settings.
    switch (sqlite3_column_int(select_, 0)) {
    case static_cast<int>(Kind::Int):
        out.kind = Kind::Int;
        out.integer = sqlite3_column_int64(select_, 1);
        return true;
    case static_cast<int>(Kind::Float):
        out.kind = Kind::Float;
        out.number = sqlite3_column_type(select_, 1) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                     : sqlite3_column_double(select_, 1);
        return true;
    case static_cast<int>(Kind::Text): {
        out.kind = Kind::Text;
        auto* text = sqlite3_column_text(select_, 1);
        // Asked after the text, because the size refers to the form that call produced. Using it
        // keeps text with embedded zero bytes whole.
        int size = sqlite3_column_bytes(select_, 1);
        out.text.assign(text ? reinterpret_cast<const char*>(text) : "", text ? static_cast<size_t>(size) : 0);
        return true;
    }
    default: return false; // not written by us; treat as absent
    }
}

int64_t SettingsStore::GetInt(std::string_view key, int64_t defaultValue) const {
    Entry e;
    if (!Read(key, e)) return defaultValue;
    if (e.kind == Kind::Int) return e.integer;
    // 2^63 is exact as a double; anything at or past it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // 3.9 gives 3 and -3.9 gives -3. NaN, infinities and 1e19 give the default, as casting them
    // would be undefined. The lower bound is included because -2^63 fits.
    if (e.kind == Kind::Float && std::isfinite(e.number) && e.number >= -limit && e.number < limit)
        return static_cast<int64_t>(e.number);
    return defaultValue;
}

// A stored NaN comes back as NaN, not as the default. Integers beyond 2^53 may round:
// 9007199254740993 reads as 9007199254740992.
double SettingsStore::GetFloat(std::string_view key, double defaultValue) const {
    Entry e;
    if (!Read(key, e)) return defaultValue;
    if (e.kind == Kind::Float) return e.number;
    if (e.kind == Kind::Int) return static_cast<double>(e.integer);
    return defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    Entry e;
    if (!Read(key, e)) return std::string(defaultValue);
    switch (e.kind) {
    case Kind::Int: return std::to_string(e.integer);
    case Kind::Float: return FloatText(e.number);
    case Kind::Text: return std::move(e.text);
    }
    return std::string(defaultValue);
}

bool SettingsStore::HasKey(std::string_view key) const {
    Entry e;
    return Read(key, e);
}

// Deleting a key that is not there also ends in SQLITE_DONE, so it logs nothing.
void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    StatementUse use{erase_};
    if (BindText(erase_, 1, key) != SQLITE_OK || sqlite3_step(erase_) != SQLITE_DONE) Report("delete", key);
}

void SettingsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    StatementUse use{eraseAll_};
    if (sqlite3_step(eraseAll_) != SQLITE_DONE)
        Log::Warning(std::string("Settings: could not delete all keys: ") + sqlite3_errmsg(db_));
}

// A store in memory has no file to sync, so it succeeds at once. Otherwise another connection
// using the file can hold this up for the busy timeout of 2 seconds, after which it returns false;
// the commits stay in the log.
bool SettingsStore::Flush() {
    std::lock_guard lock(mutex_);
    if (path_.empty()) return true;
    // Copies the log into the main file and syncs both.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    Log::Warning("Settings: could not flush " + path_.string() + ": " + sqlite3_errmsg(db_));
    return false;
}

} // namespace engine
