// The default store: one SQLite file in WAL mode. One connection, calls take
// turns; every change is one transaction, so a killed server leaves each
// document as one whole write.
#include "server/Store.h"
#include "server/Schema.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <mutex>

namespace server {

namespace {


// Keeps accounts, sessions, documents, classes and attempt counts in one SQLite database behind
// the Store interface. A store call takes the mutex, prepares a Statement, binds its values, steps
// it and copies the columns into plain records, so no SQLite pointer leaves the lock. Statement
// owns the prepared SQL and turns SQLite errors into StoreError. The mutex is not recursive: Read
// and Exec rely on the caller's lock, while AccountWhere, Classes and ChangeAccount take it
// themselves and must be called without it. Document writes and account changes span several
// statements, so they run in explicit transactions that roll back on any exception.
class Statement {
public:
    // Only the first statement in sql is compiled, since no tail pointer is passed; text with
    // several statements goes through Exec. On failure SQLite leaves stmt_ null, so the throw
    // leaks nothing although the destructor will not run.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary such as the result of
    // JoinNumbers may be gone before Step. Parameters count from 1, while the columns of Text and
    // Int count from 0. An empty string is stored as empty text here, not as NULL.
    Statement& Bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An empty text binds NULL, so unique columns allow many absent values.
    Statement& BindOrNull(int i, const std::string& text) {
        if (text.empty()) sqlite3_bind_null(stmt_, i);
        else Bind(i, text);
        return *this;
    }
    Statement& Bind(int i, int64_t n) {
        sqlite3_bind_int64(stmt_, i, n);
        return *this;
    }
    // True for a row, false when done; throws on an error. A constraint
    // violation is reported through `constraint` when asked for.
    bool Step(bool* constraint = nullptr) {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // The low byte of an extended result code is its primary code: a unique violation is 2067,
        // and 2067 & 0xff is 19, SQLITE_CONSTRAINT. The mask therefore works whether or not
        // extended codes are switched on.
        if (constraint && (rc & 0xff) == SQLITE_CONSTRAINT) {
            *constraint = true;
            return false;
        }
        throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    // A NULL column comes back as an empty string. The text is fetched before its length because
    // the fetch may convert the value, and sqlite3_column_bytes must measure the converted form.
    std::string Text(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Expected outcomes, such as a taken class code or an unknown ID, come back as false or nullopt;
// other SQLite failures leave as StoreError.
class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::string& file) {
        std::error_code ec;
        std::filesystem::path path(file);
        // The error code is not looked at: when the folder cannot be made, the open below fails
        // and reports it. A bare file name has no parent path and skips this.
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        // NOMUTEX switches off SQLite's own lock on the connection, so mutex_ alone keeps threads
        // from using it at once.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails. The message belongs to
            // that handle, so it is copied before the close.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("Cannot open " + file + ": " + why);
        }
        // When another connection, such as a second process, holds the file's lock, a call waits
        // up to 5 seconds before it fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // WAL with NORMAL sync: a killed process loses no committed write.
        Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
        // This runs at every open, so the schema's statements must tolerate a file that already
        // has the tables.
        Exec(kStoreSchema);
    }
    ~SqliteStore() override { sqlite3_close(db_); }

    // False means a constraint refused the row, for instance an email already taken. An account
    // without an email or Google subject stores NULL there, but an absent password hash stays
    // empty text.
    bool InsertAccount(const Account& a) override {
        std::lock_guard lock(mutex_);
        Statement s(db_, "INSERT INTO accounts(user_id, email, password_hash, google_subject) VALUES(?,?,?,?)");
        s.Bind(1, a.userId).BindOrNull(2, a.email).Bind(3, a.passwordHash).BindOrNull(4, a.googleSubject);
        bool constraint = false;
        s.Step(&constraint);
        return !constraint;
    }
    std::optional<Account> AccountByEmail(const std::string& email) override {
        return AccountWhere("email", email);
    }
    std::optional<Account> AccountByGoogle(const std::string& subject) override {
        return AccountWhere("google_subject", subject);
    }

    void InsertSession(const std::string& accessHash, const std::string& refreshHash, const Session& s) override {
        std::lock_guard lock(mutex_);
        // Without a column list the values go in by position, so the order of the bindings must
        // follow the table's column order in the schema. No constraint flag is passed to Step, so
        // a violation throws.
        Statement st(db_, "INSERT INTO sessions VALUES(?,?,?,?,?)");
        st.Bind(1, accessHash).Bind(2, refreshHash).Bind(3, s.userId).Bind(4, s.accessExpires).Bind(5, s.refreshExpires);
        st.Step();
    }
    // Expiry is not checked here: an expired session is still returned until it is swept or
    // deleted, so the caller has to compare accessExpires with its own clock.
    std::optional<Session> SessionByAccess(const std::string& accessHash) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT user_id, access_expires, refresh_expires FROM sessions WHERE access_hash=?");
        st.Bind(1, accessHash);
        if (!st.Step()) return std::nullopt;
        return Session{st.Text(0), st.Int(1), st.Int(2)};
    }
    // One UPDATE both checks the old refresh hash and replaces it, so of two calls with the same
    // token only the first finds a row. The access hash changes in the same row, which ends the
    // old access token too. The comparison is strict: with now at 1000, a session whose
    // refresh_expires is 1000 is refused.
    std::optional<Session> Refresh(const std::string& refreshHash, int64_t now, const std::string& newAccess,
                                   const std::string& newRefresh, int64_t accessExpires,
                                   int64_t refreshExpires) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "UPDATE sessions SET access_hash=?, refresh_hash=?, access_expires=?, refresh_expires=? "
                          "WHERE refresh_hash=? AND refresh_expires>? RETURNING user_id");
        st.Bind(1, newAccess).Bind(2, newRefresh).Bind(3, accessExpires).Bind(4, refreshExpires);
        st.Bind(5, refreshHash).Bind(6, now);
        if (!st.Step()) return std::nullopt;
        Session s{st.Text(0), accessExpires, refreshExpires};
        // Stepping on to the end completes the statement, and with it the implicit transaction. An
        // error at that point throws here instead of being dropped by the finalize in the
        // destructor.
        while (st.Step()) {
        }
        return s;
    }
    void DeleteSession(const std::string& accessHash) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "DELETE FROM sessions WHERE access_hash=?");
        st.Bind(1, accessHash).Step();
    }

    std::optional<StoredDocument> ReadDocument(const std::string& collection, const std::string& id) override {
        std::lock_guard lock(mutex_);
        return Read(collection, id);
    }
    // compose gets the current document, or nullopt when there is none, and returns the new body.
    // It runs with the mutex held, so calling back into this store from it would deadlock. If it
    // throws, nothing is written and the exception reaches the caller.
    StoredDocument WriteDocument(const std::string& collection, const std::string& id,
                                 const Compose& compose) override {
        std::lock_guard lock(mutex_);
        // IMMEDIATE takes the write lock before the read, so no other connection can change the
        // document between Read and the upsert.
        Exec("BEGIN IMMEDIATE");
        try {
            auto current = Read(collection, id);
            // Revisions start at 1 and grow by one with each write: no document gives 1, revision
            // 4 gives 5.
            StoredDocument next{compose(current), current ? current->revision + 1 : 1};
            Statement st(db_, "INSERT INTO documents VALUES(?,?,?,?) ON CONFLICT(collection, id) "
                              "DO UPDATE SET body=excluded.body, revision=excluded.revision");
            st.Bind(1, collection).Bind(2, id).Bind(3, next.body).Bind(4, next.revision).Step();
            // In this collection the document ID is the user ID, so saving also marks the player
            // as active, in the same transaction. The time is SQLite's own clock; the cast is
            // needed because strftime returns text.
            if (collection == "user") {
                Statement active(db_, "INSERT INTO activity VALUES(?, CAST(strftime('%s','now') AS INTEGER)) "
                                      "ON CONFLICT(user_id) DO UPDATE SET last_active=excluded.last_active");
                active.Bind(1, id).Step();
            }
            Exec("COMMIT");
            return next;
        } catch (...) {
            // Called directly rather than through Exec, because a failed rollback would otherwise
            // throw and replace the exception being handled. The rollback also covers a failed
            // COMMIT, which could leave the transaction open and make the next BEGIN fail.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::vector<Account> ListAccounts() override {
        std::lock_guard lock(mutex_);
        // Accounts without an email sort first, as empty text, and user_id settles ties so the
        // order is stable.
        Statement st(db_, "SELECT user_id, coalesce(email,''), password_hash, coalesce(google_subject,'') "
                          "FROM accounts ORDER BY coalesce(email,''), user_id");
        std::vector<Account> accounts;
        while (st.Step()) accounts.push_back(Account{st.Text(0), st.Text(1), st.Text(2), st.Text(3)});
        return accounts;
    }
    // ChangeAccount also deletes the user's sessions, so a new password signs the user out
    // everywhere. False means there is no such account.
    bool SetPasswordHash(const std::string& userId, const std::string& passwordHash) override {
        return ChangeAccount(userId, [&] {
            Statement st(db_, "UPDATE accounts SET password_hash=? WHERE user_id=?");
            st.Bind(1, passwordHash).Bind(2, userId).Step();
        });
    }
    bool DeleteAccount(const std::string& userId) override {
        return ChangeAccount(userId, [&] {
            // The collection is not named, so documents under this ID go from every collection.
            Statement documents(db_, "DELETE FROM documents WHERE id=?");
            documents.Bind(1, userId).Step();
            Statement account(db_, "DELETE FROM accounts WHERE user_id=?");
            account.Bind(1, userId).Step();
            // Order matters for the last three: members and assignments of the user's own classes
            // are found through the classes rows, so those rows must be deleted last.
            for (const char* sql :
                 {"DELETE FROM roles WHERE user_id=?", "DELETE FROM activity WHERE user_id=?",
                  "DELETE FROM class_members WHERE user_id=?",
                  "DELETE FROM class_members WHERE class_id IN (SELECT class_id FROM classes WHERE teacher_id=?)",
                  "DELETE FROM assignments WHERE class_id IN (SELECT class_id FROM classes WHERE teacher_id=?)",
                  "DELETE FROM classes WHERE teacher_id=?"}) {
                Statement st(db_, sql);
                st.Bind(1, userId).Step();
            }
        });
    }

    // False only when the account does not exist. Granting a role already held, or removing one
    // not held, changes nothing and still returns true.
    bool SetRole(const std::string& userId, const std::string& role, bool granted) override {
        std::lock_guard lock(mutex_);
        Statement exists(db_, "SELECT 1 FROM accounts WHERE user_id=?");
        exists.Bind(1, userId);
        if (!exists.Step()) return false;
        Statement st(db_, granted ? "INSERT INTO roles VALUES(?,?) ON CONFLICT DO NOTHING"
                                  : "DELETE FROM roles WHERE user_id=? AND role=?");
        st.Bind(1, userId).Bind(2, role).Step();
        return true;
    }
    bool HasRole(const std::string& userId, const std::string& role) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT 1 FROM roles WHERE user_id=? AND role=?");
        st.Bind(1, userId).Bind(2, role);
        return st.Step();
    }

    bool InsertClass(const ClassRecord& c) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "INSERT INTO classes VALUES(?,?,?,?,?)");
        st.Bind(1, c.classId).Bind(2, c.teacherId).Bind(3, c.name).Bind(4, c.code).Bind(5, c.created);
        bool constraint = false;
        st.Step(&constraint);
        return !constraint;
    }
    bool SetClassCode(const std::string& classId, const std::string& code) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "UPDATE classes SET code=? WHERE class_id=?");
        st.Bind(1, code).Bind(2, classId);
        bool constraint = false;
        st.Step(&constraint);
        // The change count speaks only for a completed statement, so the constraint is tested
        // first. An unknown class matches no row and gives false; setting the code it already has
        // still counts as one change.
        return !constraint && sqlite3_changes(db_) == 1;
    }
    std::optional<ClassRecord> ClassById(const std::string& classId) override {
        auto found = Classes("WHERE c.class_id=?", classId);
        if (found.empty()) return std::nullopt;
        return found[0];
    }
    std::optional<ClassRecord> ClassByCode(const std::string& code) override {
        auto found = Classes("WHERE c.code=?", code);
        if (found.empty()) return std::nullopt;
        return found[0];
    }
    std::vector<ClassRecord> ClassesOfTeacher(const std::string& teacherId) override {
        return Classes("WHERE c.teacher_id=?", teacherId);
    }
    std::vector<ClassRecord> ClassesOfStudent(const std::string& userId) override {
        return Classes("WHERE c.class_id IN (SELECT class_id FROM class_members WHERE user_id=?)", userId);
    }
    // True only for a new member. Joining again hits the conflict, changes no row and keeps the
    // first joined time.
    bool AddMember(const std::string& classId, const std::string& userId, int64_t now) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "INSERT INTO class_members VALUES(?,?,?) ON CONFLICT DO NOTHING");
        st.Bind(1, classId).Bind(2, userId).Bind(3, now).Step();
        return sqlite3_changes(db_) == 1;
    }
    bool RemoveMember(const std::string& classId, const std::string& userId) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "DELETE FROM class_members WHERE class_id=? AND user_id=?");
        st.Bind(1, classId).Bind(2, userId).Step();
        return sqlite3_changes(db_) == 1;
    }
    std::vector<MemberRecord> Members(const std::string& classId) override {
        std::lock_guard lock(mutex_);
        // The left joins keep members who have no activity or document yet, with 0 and empty text
        // in their place. The collection test belongs in the join condition: in the WHERE clause
        // it would drop members without a document.
        Statement st(db_, "SELECT m.user_id, coalesce(a.email,''), m.joined, coalesce(t.last_active,0), "
                          "coalesce(d.body,'') FROM class_members m "
                          "LEFT JOIN accounts a ON a.user_id=m.user_id "
                          "LEFT JOIN activity t ON t.user_id=m.user_id "
                          "LEFT JOIN documents d ON d.collection='user' AND d.id=m.user_id "
                          "WHERE m.class_id=? ORDER BY coalesce(a.email,''), m.user_id");
        st.Bind(1, classId);
        std::vector<MemberRecord> members;
        while (st.Step()) members.push_back(MemberRecord{st.Text(0), st.Text(1), st.Int(2), st.Int(3), st.Text(4)});
        return members;
    }
    // Inserts, or updates the assignment with the same ID. The WHERE on the update lets it touch
    // only a row of the same class; an ID used by another class changes nothing and returns false.
    // created is left out of the update, so an edited assignment keeps its first time and its
    // place in the list.
    bool PutAssignment(const AssignmentRecord& a) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "INSERT INTO assignments VALUES(?,?,?,?,?,?) ON CONFLICT(assignment_id) DO UPDATE SET "
                          "title=excluded.title, due=excluded.due, questions=excluded.questions "
                          "WHERE assignments.class_id=excluded.class_id");
        st.Bind(1, a.assignmentId).Bind(2, a.classId).Bind(3, a.title).Bind(4, a.due);
        st.Bind(5, JoinNumbers(a.questions)).Bind(6, a.created).Step();
        return sqlite3_changes(db_) == 1;
    }
    bool DeleteAssignment(const std::string& classId, const std::string& assignmentId) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "DELETE FROM assignments WHERE class_id=? AND assignment_id=?");
        st.Bind(1, classId).Bind(2, assignmentId).Step();
        return sqlite3_changes(db_) == 1;
    }
    std::vector<AssignmentRecord> Assignments(const std::string& classId) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT assignment_id, class_id, title, due, questions, created FROM assignments "
                          "WHERE class_id=? ORDER BY created, assignment_id");
        st.Bind(1, classId);
        std::vector<AssignmentRecord> out;
        while (st.Step())
            out.push_back(
                AssignmentRecord{st.Text(0), st.Text(1), st.Text(2), st.Text(3), SplitNumbers(st.Text(4)), st.Int(5)});
        return out;
    }

    // Returns the tries for this key and window with the present one included: 1 the first time,
    // then 2, 3 and so on. Counting and reading are one statement, so two callers cannot get the
    // same number.
    int64_t CountAttempt(const std::string& key, int64_t window) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "INSERT INTO attempts VALUES(?,?,1) ON CONFLICT(key, win) "
                          "DO UPDATE SET count=count+1 RETURNING count");
        st.Bind(1, key).Bind(2, window);
        int64_t count = st.Step() ? st.Int(0) : 1;
        while (st.Step()) {
        }
        return count;
    }
    void Sweep(int64_t now) override {
        std::lock_guard lock(mutex_);
        Statement a(db_, "DELETE FROM attempts WHERE win<?");
        // At now 10000, rows with win below 6400 go and 6400 stays. A swept window that is used
        // again counts from 1, so the cutoff must not reach windows still in use.
        a.Bind(1, now - 3600).Step();
        // Refresh already refuses a session at its expiry second, so a row deleted here could no
        // longer be renewed.
        Statement s(db_, "DELETE FROM sessions WHERE refresh_expires<?");
        s.Bind(1, now).Step();
    }

private:
    // Runs all statements in sql and ignores any rows. SQLite allocates the message, so it is
    // copied and then freed before the throw.
    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string why = message ? message : "unknown error";
            sqlite3_free(message);
            throw StoreError("SQLite: " + why);
        }
    }
    // Takes no lock, because ReadDocument and WriteDocument already hold it and locking again
    // would deadlock.
    std::optional<StoredDocument> Read(const std::string& collection, const std::string& id) {
        Statement st(db_, "SELECT body, revision FROM documents WHERE collection=? AND id=?");
        st.Bind(1, collection).Bind(2, id);
        if (!st.Step()) return std::nullopt;
        return StoredDocument{st.Text(0), st.Int(1)};
    }
    // In one transaction: `change` when the account exists, and its sessions end.
    bool ChangeAccount(const std::string& userId, const std::function<void()>& change) {
        std::lock_guard lock(mutex_);
        Exec("BEGIN IMMEDIATE");
        try {
            Statement exists(db_, "SELECT 1 FROM accounts WHERE user_id=?");
            exists.Bind(1, userId);
            const bool found = exists.Step();
            if (found) {
                // Runs under the mutex and inside the transaction, so change must use Statements
                // on db_ and not the store's public methods. If it throws, its earlier deletes and
                // updates are undone.
                change();
                Statement sessions(db_, "DELETE FROM sessions WHERE user_id=?");
                sessions.Bind(1, userId).Step();
            }
            Exec("COMMIT");
            return found;
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    // column is pasted into the SQL because a name cannot be a bound parameter, so it must stay a
    // literal from this file; value is bound. Looking up an empty email or subject finds no
    // account stored without one, as NULL never equals empty text.
    std::optional<Account> AccountWhere(const char* column, const std::string& value) {
        std::lock_guard lock(mutex_);
        std::string sql = std::string("SELECT user_id, coalesce(email,''), password_hash, coalesce(google_subject,'') "
                                      "FROM accounts WHERE ") + column + "=?";
        Statement st(db_, sql.c_str());
        st.Bind(1, value);
        if (!st.Step()) return std::nullopt;
        return Account{st.Text(0), st.Text(1), st.Text(2), st.Text(3)};
    }

    // where must use the alias c and hold exactly one placeholder, which gets value. The subquery
    // adds the member count as the sixth column, 0 for a class nobody has joined.
    std::vector<ClassRecord> Classes(const char* where, const std::string& value) {
        std::lock_guard lock(mutex_);
        std::string sql = std::string("SELECT c.class_id, c.teacher_id, c.name, c.code, c.created, "
                                      "(SELECT count(*) FROM class_members m WHERE m.class_id=c.class_id) "
                                      "FROM classes c ") +
                          where + " ORDER BY c.created, c.class_id";
        Statement st(db_, sql.c_str());
        st.Bind(1, value);
        std::vector<ClassRecord> out;
        while (st.Step())
            out.push_back(ClassRecord{st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Int(4), st.Int(5)});
        return out;
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace

// Never returns null: a file that cannot be opened or set up throws StoreError.
std::unique_ptr<Store> OpenSqliteStore(const std::string& file) { return std::make_unique<SqliteStore>(file); }

} // namespace server
