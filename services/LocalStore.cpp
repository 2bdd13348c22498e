/*
 * Keeps accounts, the remembered session, the computer's guest and the documents behind one SQLite
 * connection that threads share. Open goes through TryOpen and, when the file's content is at
 * fault, moves it aside and tries once more. Reads take mutex_ and run one Statement; writes go
 * through Transaction, which holds the same mutex from BEGIN IMMEDIATE to COMMIT and rolls back
 * when its body throws. A refused constraint is an answer to the caller, while other SQLite errors
 * leave as ServiceError.
 */
#include "services/LocalStore.h"

#include "engine/BadFile.h"
#include "engine/Log.h"
#include "engine/PrivateFiles.h"
#include "services/Errors.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace services {

namespace fs = std::filesystem;

namespace {

// The same as SQLITE_STATIC: SQLite keeps the pointer and does not copy the text. Whatever is
// bound must stay alive and unchanged until the statement has run.
constexpr sqlite3_destructor_type kNoCopy = nullptr;

// One prepared statement for one call; finalized however the call ends.
class Statement {
public:
    // When preparing fails the destructor does not run, but SQLite has then left stmt_ null, so
    // there is nothing to finalize.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw ServiceError(ErrorCode::StoreUnavailable, std::string("store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), kNoCopy);
        return *this;
    }
    // True while there is a row; throws on an error.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw ServiceError(ErrorCode::StoreUnavailable, std::string("store: ") + sqlite3_errmsg(db_));
    }
    // SQLITE_DONE, SQLITE_CONSTRAINT, ...: for writes whose refusal is an answer.
    int Run() { return sqlite3_step(stmt_) & 0xff; }
    std::string Text(int column) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // The byte count is asked for after the text, so it is the length of the UTF-8 form just
        // fetched. SQL NULL becomes an empty string, which is how a guest's missing address and
        // password come back.
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Goes by column position: each SELECT handed to it must list user_id, email, password_hash,
// display_name in that order.
AccountRow ReadAccount(const Statement& s) { return AccountRow{s.Text(0), s.Text(1), s.Text(2), s.Text(3)}; }

} // namespace

LocalStore::~LocalStore() { sqlite3_close(db_); }

std::unique_ptr<LocalStore> LocalStore::TryOpen(const fs::path& file, bool& badFile, std::string& error) {
    badFile = false;
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // A failed open can still hand back a connection, which has to be closed; closing null does
    // nothing.
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    // From here the store owns the connection, so each later early return closes it through the
    // destructor.
    std::unique_ptr<LocalStore> store(new LocalStore(db, file));
    sqlite3_busy_timeout(db, 2000);
    // The message is copied while the connection is still open. badFile tells Open whether the
    // content is at fault, as opposed to a cause for which the file must stay where it is.
    auto fail = [&](int code) -> std::unique_ptr<LocalStore> {
        error = sqlite3_errmsg(db);
        badFile = engine::IsBadSqliteFileCode(code);
        return nullptr;
    };
    if (!engine::CheckSqliteFile(db, badFile, error)) return nullptr;
    // WAL with FULL sync: a finished registration or save survives a power
    // cut too; these writes are rare and never on the main thread's path.
    // Two openings at once (the start-up checks race for the store) must
    // wait for each other, where SQLite would answer "database is locked" at
    // once: turning the file to WAL needs it alone for a moment and SQLite
    // does not wait for that, so it is asked again for up to the busy
    // time-out; the tables are made in one write transaction taken at its
    // start, which does wait.
    for (int waited = 0;
         (rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
         waited < 2000;
         waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reached with SQLITE_BUSY when the tries ran out: 200 waits of 10 ms. A database that cannot
    // use WAL, such as one in memory, keeps its own mode and still reports SQLITE_OK.
    if (rc != SQLITE_OK) return fail(rc);
    // The synchronous setting comes before BEGIN because SQLite refuses to change it inside a
    // transaction. CHECK (slot = 1) on a primary key limits session and device_guest to one row
    // each. UNIQUE lets many NULL addresses stand side by side, so there can be several guests. No
    // foreign key ties the user_id of those two tables to accounts, so an id read from them still
    // has to be looked up.
    const char* setup =
        "PRAGMA synchronous = FULL;"
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS accounts(user_id TEXT PRIMARY KEY NOT NULL, email TEXT UNIQUE,"
        " password_hash TEXT, display_name TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS session(slot INTEGER PRIMARY KEY CHECK (slot = 1), user_id TEXT NOT NULL,"
        " secret_hash TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS documents(collection TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL,"
        " PRIMARY KEY(collection, id));"
        "CREATE TABLE IF NOT EXISTS device_guest(slot INTEGER PRIMARY KEY CHECK (slot = 1), user_id TEXT NOT NULL);"
        "COMMIT;";
    // sqlite3_exec stops at the first statement that fails, which may leave the transaction open.
    // The reason is taken before ROLLBACK, which would replace the connection's message.
    if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        auto failed = fail(rc);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    }
    // IF NOT EXISTS accepts a table of the same name whatever its columns are. These queries name
    // the columns the methods use, and a file that lacks them is treated as a bad one.
    if (!engine::SqliteTablesMatch(db,
                                   {"SELECT user_id, email, password_hash, display_name FROM accounts LIMIT 0",
                                    "SELECT user_id, secret_hash FROM session LIMIT 0",
                                    "SELECT collection, id, body FROM documents LIMIT 0",
                                    "SELECT user_id FROM device_guest LIMIT 0"},
                                   error)) {
        badFile = true;
        return nullptr;
    }
    return store;
}

std::unique_ptr<LocalStore> LocalStore::Open(const fs::path& file, std::string& error) {
    std::error_code ec;
    // A failure here shows up as the open failing, with SQLite's reason.
    if (file != fs::path(kInMemory)) engine::MakePrivateFile(file);
    bool badFile = false;
    if (auto store = TryOpen(file, badFile, error)) return store;
    // Only a regular file with bad content is moved. After a failure of another kind, the accounts
    // in it may be intact, so the file stays and the caller gets null.
    if (!badFile || !fs::is_regular_file(file, ec)) return nullptr;
    fs::path aside = engine::BadFileAsideName(file);
    if (!engine::MoveBadFileAside(file, aside, ec)) {
        error += "; cannot move it to " + aside.string() + " (" + ec.message() + ")";
        return nullptr;
    }
    // Logged before the second try, which can overwrite `error`. That try is the last: if it fails
    // too, the result is null.
    engine::Log::Warning("Account store " + file.string() + " cannot be read (" + error + "); moved it to " +
                         aside.string() + " and started a new one");
    return TryOpen(file, badFile, error);
}

// Takes the first base that is usable. With XDG_DATA_HOME set to "/data" the base is /data; with
// "data" it is skipped as relative and HOME decides. With neither, the path is relative to the
// working directory.
fs::path LocalStore::DefaultPath() {
    fs::path base;
    // Relative values of XDG_DATA_HOME are to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = fs::path(".local") / "share";
    return base / "molarion" / "services.sqlite";
}

// Reports the connection's latest error, so call it straight after the failing call, before
// another SQLite call changes the message.
void LocalStore::Fail(std::string_view what) const {
    throw ServiceError(ErrorCode::StoreUnavailable, std::string(what) + ": " + sqlite3_errmsg(db_));
}

// IMMEDIATE takes the write lock at the start, so what the body reads cannot be changed by another
// program before the commit. SQLite does not nest transactions: a body must not call a method that
// itself uses Transaction.
void LocalStore::Transaction(const std::function<void()>& body) {
    std::lock_guard lock(mutex_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("store: begin");
    try {
        body();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Copied first, because ROLLBACK replaces the message.
        std::string why = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw ServiceError(ErrorCode::StoreUnavailable, "store: commit: " + why);
    }
}

// A guest's address is NULL, which `=` never matches, so guests are found only by their id.
std::optional<AccountRow> LocalStore::AccountByEmail(std::string_view email) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT user_id, email, password_hash, display_name FROM accounts WHERE email = ?1");
    s.Bind(1, email);
    if (!s.Step()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<AccountRow> LocalStore::AccountById(std::string_view userId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT user_id, email, password_hash, display_name FROM accounts WHERE user_id = ?1");
    s.Bind(1, userId);
    if (!s.Step()) return std::nullopt;
    return ReadAccount(s);
}

bool LocalStore::InsertAccount(const AccountRow& row) {
    bool inserted = false;
    Transaction([&] {
        // NULLIF stores an empty address or password as NULL. Empty strings would collide under
        // UNIQUE, and a second guest would be refused.
        Statement s(db_, "INSERT INTO accounts(user_id, email, password_hash, display_name)"
                         " VALUES(?1, NULLIF(?2, ''), NULLIF(?3, ''), ?4)");
        s.Bind(1, row.userId).Bind(2, row.email).Bind(3, row.passwordHash).Bind(4, row.displayName);
        int rc = s.Run();
        // Leaves only the lambda: Transaction then commits with nothing written and the method
        // returns false. A user_id already in use ends here as well as a taken address.
        if (rc == SQLITE_CONSTRAINT) return;
        if (rc != SQLITE_DONE) Fail("store: add account");
        inserted = true;
    });
    return inserted;
}

bool LocalStore::SetCredentials(std::string_view userId, std::string_view email, std::string_view passwordHash) {
    bool updated = false;
    Transaction([&] {
        Statement s(db_, "UPDATE accounts SET email = ?2, password_hash = ?3 WHERE user_id = ?1");
        s.Bind(1, userId).Bind(2, email).Bind(3, passwordHash);
        int rc = s.Run();
        if (rc == SQLITE_CONSTRAINT) return;
        if (rc != SQLITE_DONE) Fail("store: set address");
        // An unknown userId is no error to SQLite, it just changes 0 rows; the count turns that
        // into false.
        updated = sqlite3_changes(db_) == 1;
    });
    return updated;
}

void LocalStore::SaveSession(std::string_view userId, std::string_view secretHash) {
    Transaction([&] {
        // The slot is fixed at 1, so a new session replaces the previous one, whichever player it
        // belonged to.
        Statement s(db_, "INSERT OR REPLACE INTO session(slot, user_id, secret_hash) VALUES(1, ?1, ?2)");
        s.Bind(1, userId).Bind(2, secretHash);
        if (s.Run() != SQLITE_DONE) Fail("store: keep session");
    });
}

std::optional<LocalStore::Session> LocalStore::LoadSession() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT user_id, secret_hash FROM session WHERE slot = 1");
    if (!s.Step()) return std::nullopt;
    return Session{s.Text(0), s.Text(1)};
}

void LocalStore::ClearSession(std::string_view secretHash) {
    Transaction([&] {
        Statement s(db_, "DELETE FROM session WHERE ?1 = '' OR secret_hash = ?1");
        s.Bind(1, secretHash);
        // A hash that matches no row still ends in SQLITE_DONE, so ending a session that was
        // already replaced succeeds and changes nothing.
        if (s.Run() != SQLITE_DONE) Fail("store: end session");
    });
}

std::optional<std::string> LocalStore::DeviceGuest() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT user_id FROM device_guest WHERE slot = 1");
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void LocalStore::SetDeviceGuest(std::string_view userId) {
    Transaction([&] {
        Statement s(db_, "INSERT OR REPLACE INTO device_guest(slot, user_id) VALUES(1, ?1)");
        s.Bind(1, userId);
        if (s.Run() != SQLITE_DONE) Fail("store: keep the guest");
    });
}

std::optional<std::string> LocalStore::ReadDocument(std::string_view collection, std::string_view id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT body FROM documents WHERE collection = ?1 AND id = ?2");
    s.Bind(1, collection).Bind(2, id);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void LocalStore::ReplaceDocument(std::string_view collection, std::string_view id, std::string_view body) {
    Transaction([&] {
        Statement s(db_, "INSERT OR REPLACE INTO documents(collection, id, body) VALUES(?1, ?2, ?3)");
        s.Bind(1, collection).Bind(2, id).Bind(3, body);
        if (s.Run() != SQLITE_DONE) Fail("store: write document");
    });
}

std::string LocalStore::UpdateDocument(std::string_view collection, std::string_view id,
                                       const std::function<std::string(const std::optional<std::string>&)>& change) {
    // Declared outside the lambda because it is returned after the commit. If `change` throws, the
    // transaction is rolled back, the old body stays and the exception reaches the caller.
    std::string body;
    Transaction([&] {
        std::optional<std::string> stored;
        {
            // The inner block finalizes the read before the row is replaced.
            Statement s(db_, "SELECT body FROM documents WHERE collection = ?1 AND id = ?2");
            s.Bind(1, collection).Bind(2, id);
            if (s.Step()) stored = s.Text(0);
        }
        body = change(stored);
        Statement s(db_, "INSERT OR REPLACE INTO documents(collection, id, body) VALUES(?1, ?2, ?3)");
        s.Bind(1, collection).Bind(2, id).Bind(3, body);
        if (s.Run() != SQLITE_DONE) Fail("store: write document");
    });
    return body;
}

} // namespace services
