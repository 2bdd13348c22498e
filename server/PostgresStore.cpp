// The store for several server processes: PostgreSQL through libpqxx, a pool
// of connections shared by the request threads. Each call is one
// transaction; a document write holds the document's row lock, so writes from
// any process to one document take turns.
#include "server/Store.h"
#include "server/Schema.h"

#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace server {

namespace {


// NULL for an empty text, so unique columns allow many absent values.
const std::string* OrNull(const std::string& text) { return text.empty() ? nullptr : &text; }

// Each public method hands a lambda to Run, which lends it a pooled connection inside one
// transaction. The lambda must copy what it needs out of the rows, and must not call another
// method of the store: the inner call would wait for a second connection while holding the first,
// which with a pool of one never comes.
class PostgresStore : public Store {
public:
    PostgresStore(std::string connection, int connections) : connection_(std::move(connection)) {
        try {
            {
                pqxx::connection setup(connection_);
                pqxx::work w(setup);
                // Two processes starting at once on a new database take turns.
                w.exec("SELECT pg_advisory_xact_lock(7231)");
                // Sent without parameters, since the schema is many statements and a parameterised
                // call takes just one. The advisory lock lasts until the commit, so a second
                // process finds the tables already there.
                w.exec(kStoreSchema);
                w.commit();
            }
            // A count of zero or less still opens one connection; with an empty pool Run would
            // wait for ever.
            for (int i = 0; i < std::max(1, connections); ++i) free_.push_back(Connect());
        } catch (const pqxx::failure& e) {
            throw StoreError(std::string("PostgreSQL: ") + e.what());
        }
    }

    // False means the user id, the address or the Google subject is already taken, without saying
    // which. Run lets unique_violation through for this, after the transaction has been undone;
    // other database failures arrive as StoreError.
    bool InsertAccount(const Account& a) override {
        try {
            return Run<bool>([&](pqxx::work& w) {
                w.exec_params("INSERT INTO accounts(user_id, email, password_hash, google_subject) VALUES($1,$2,$3,$4)",
                              a.userId, OrNull(a.email), a.passwordHash, OrNull(a.googleSubject));
                return true;
            });
        } catch (const pqxx::unique_violation&) {
            return false;
        }
    }
    std::optional<Account> AccountByEmail(const std::string& email) override { return AccountWhere("email", email); }
    std::optional<Account> AccountByGoogle(const std::string& subject) override {
        return AccountWhere("google_subject", subject);
    }

    void InsertSession(const std::string& accessHash, const std::string& refreshHash, const Session& s) override {
        Run<bool>([&](pqxx::work& w) {
            w.exec_params("INSERT INTO sessions VALUES($1,$2,$3,$4,$5)", accessHash, refreshHash, s.userId,
                          s.accessExpires, s.refreshExpires);
            return true;
        });
    }
    std::optional<Session> SessionByAccess(const std::string& accessHash) override {
        return Run<std::optional<Session>>([&](pqxx::work& w) -> std::optional<Session> {
            auto r = w.exec_params(
                "SELECT user_id, access_expires, refresh_expires FROM sessions WHERE access_hash=$1", accessHash);
            if (r.empty()) return std::nullopt;
            return Session{r[0][0].as<std::string>(), r[0][1].as<int64_t>(), r[0][2].as<int64_t>()};
        });
    }
    // Finds and replaces the tokens in one UPDATE, so a refresh token works once. Of two calls
    // with the same token, the second waits for the row, checks the condition again, finds the
    // hash changed and gets nothing. The old access token ends too, as its hash is overwritten.
    std::optional<Session> Refresh(const std::string& refreshHash, int64_t now, const std::string& newAccess,
                                   const std::string& newRefresh, int64_t accessExpires,
                                   int64_t refreshExpires) override {
        return Run<std::optional<Session>>([&](pqxx::work& w) -> std::optional<Session> {
            auto r = w.exec_params("UPDATE sessions SET access_hash=$1, refresh_hash=$2, access_expires=$3, "
                                   "refresh_expires=$4 WHERE refresh_hash=$5 AND refresh_expires>$6 RETURNING user_id",
                                   newAccess, newRefresh, accessExpires, refreshExpires, refreshHash, now);
            if (r.empty()) return std::nullopt;
            return Session{r[0][0].as<std::string>(), accessExpires, refreshExpires};
        });
    }
    void DeleteSession(const std::string& accessHash) override {
        Run<bool>([&](pqxx::work& w) {
            w.exec_params("DELETE FROM sessions WHERE access_hash=$1", accessHash);
            return true;
        });
    }

    std::optional<StoredDocument> ReadDocument(const std::string& collection, const std::string& id) override {
        return Run<std::optional<StoredDocument>>([&](pqxx::work& w) -> std::optional<StoredDocument> {
            auto r = w.exec_params("SELECT body, revision FROM documents WHERE collection=$1 AND id=$2 AND revision>0",
                                   collection, id);
            if (r.empty()) return std::nullopt;
            return StoredDocument{r[0][0].as<std::string>(), r[0][1].as<int64_t>()};
        });
    }
    // Reads, composes and stores under one row lock. compose gets nullopt for a first write, runs
    // while the connection is held, and may throw: the transaction is then undone, placeholder row
    // included, and the exception goes on to the caller.
    StoredDocument WriteDocument(const std::string& collection, const std::string& id,
                                 const Compose& compose) override {
        return Run<StoredDocument>([&](pqxx::work& w) {
            const char* lockRow = "SELECT body, revision FROM documents WHERE collection=$1 AND id=$2 FOR UPDATE";
            auto r = w.exec_params(lockRow, collection, id);
            if (r.empty()) {
                // A placeholder row to lock; revision 0 is never read as a document.
                w.exec_params("INSERT INTO documents VALUES($1,$2,'{}',0) ON CONFLICT DO NOTHING", collection, id);
                // Read again rather than assumed: when another process inserted the row first, the
                // INSERT waits for its transaction and does nothing, and this SELECT takes the
                // lock and sees the body it wrote.
                r = w.exec_params(lockRow, collection, id);
            }
            std::optional<StoredDocument> current;
            int64_t revision = r[0][1].as<int64_t>();
            if (revision > 0) current = StoredDocument{r[0][0].as<std::string>(), revision};
            // A new placeholder has revision 0, so the first document is stored as 1; a row at 4
            // goes to 5.
            StoredDocument next{compose(current), revision + 1};
            w.exec_params("UPDATE documents SET body=$3, revision=$4 WHERE collection=$1 AND id=$2", collection, id,
                          next.body, next.revision);
            // Only a player's document counts as activity, and its id is the user id. The time is
            // the database's clock, not one the server passes in, and it is stored in the same
            // transaction as the document.
            if (collection == "user")
                w.exec_params("INSERT INTO activity VALUES($1, extract(epoch from now())::bigint) "
                              "ON CONFLICT(user_id) DO UPDATE SET last_active=excluded.last_active",
                              id);
            return next;
        });
    }

    std::vector<Account> ListAccounts() override {
        return Run<std::vector<Account>>([&](pqxx::work& w) {
            std::vector<Account> accounts;
            // coalesce turns NULL into an empty text, as reading NULL into a std::string throws.
            // COLLATE "C" orders by bytes, so the list doesn't depend on the database's locale;
            // accounts with no address come first.
            for (const auto& row : w.exec("SELECT user_id, coalesce(email,''), password_hash, "
                                          "coalesce(google_subject,'') FROM accounts "
                                          "ORDER BY coalesce(email,'') COLLATE \"C\", user_id COLLATE \"C\""))
                accounts.push_back(Account{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                                           row[3].as<std::string>()});
            return accounts;
        });
    }
    // The account's sessions end as well, through ChangeAccount, so each device has to sign in
    // again with the new password.
    bool SetPasswordHash(const std::string& userId, const std::string& passwordHash) override {
        return ChangeAccount(userId, [&](pqxx::work& w) {
            w.exec_params("UPDATE accounts SET password_hash=$2 WHERE user_id=$1", userId, passwordHash);
        });
    }
    bool DeleteAccount(const std::string& userId) override {
        return ChangeAccount(userId, [&](pqxx::work& w) {
            w.exec_params("DELETE FROM documents WHERE id=$1", userId);
            w.exec_params("DELETE FROM accounts WHERE user_id=$1", userId);
            // The order matters: members and assignments are found through the teacher's classes,
            // so the classes themselves go last. The schema has no foreign keys, so a table that
            // is added with a user id needs its own line here.
            for (const char* sql :
                 {"DELETE FROM roles WHERE user_id=$1", "DELETE FROM activity WHERE user_id=$1",
                  "DELETE FROM class_members WHERE user_id=$1",
                  "DELETE FROM class_members WHERE class_id IN (SELECT class_id FROM classes WHERE teacher_id=$1)",
                  "DELETE FROM assignments WHERE class_id IN (SELECT class_id FROM classes WHERE teacher_id=$1)",
                  "DELETE FROM classes WHERE teacher_id=$1"})
                w.exec_params(sql, userId);
        });
    }

    // False means there is no such account; granting a role already held or taking away one not
    // held is still true. The lock on the account's row keeps DeleteAccount from running in
    // between and leaving a role with no account.
    bool SetRole(const std::string& userId, const std::string& role, bool granted) override {
        return Run<bool>([&](pqxx::work& w) {
            if (w.exec_params("SELECT 1 FROM accounts WHERE user_id=$1 FOR UPDATE", userId).empty()) return false;
            w.exec_params(granted ? "INSERT INTO roles VALUES($1,$2) ON CONFLICT DO NOTHING"
                                  : "DELETE FROM roles WHERE user_id=$1 AND role=$2",
                          userId, role);
            return true;
        });
    }
    bool HasRole(const std::string& userId, const std::string& role) override {
        return Run<bool>([&](pqxx::work& w) {
            return !w.exec_params("SELECT 1 FROM roles WHERE user_id=$1 AND role=$2", userId, role).empty();
        });
    }

    bool InsertClass(const ClassRecord& c) override {
        try {
            return Run<bool>([&](pqxx::work& w) {
                w.exec_params("INSERT INTO classes VALUES($1,$2,$3,$4,$5)", c.classId, c.teacherId, c.name, c.code,
                              c.created);
                return true;
            });
        } catch (const pqxx::unique_violation&) {
            return false;
        }
    }
    bool SetClassCode(const std::string& classId, const std::string& code) override {
        try {
            return Run<bool>([&](pqxx::work& w) {
                // False covers both an unknown class, where no row is changed, and a code that
                // another class holds, which arrives as unique_violation.
                return w.exec_params("UPDATE classes SET code=$2 WHERE class_id=$1", classId, code).affected_rows() ==
                       1;
            });
        } catch (const pqxx::unique_violation&) {
            return false;
        }
    }
    std::optional<ClassRecord> ClassById(const std::string& classId) override {
        auto found = Classes("WHERE c.class_id=$1", classId);
        if (found.empty()) return std::nullopt;
        return found[0];
    }
    std::optional<ClassRecord> ClassByCode(const std::string& code) override {
        auto found = Classes("WHERE c.code=$1", code);
        if (found.empty()) return std::nullopt;
        return found[0];
    }
    std::vector<ClassRecord> ClassesOfTeacher(const std::string& teacherId) override {
        return Classes("WHERE c.teacher_id=$1", teacherId);
    }
    std::vector<ClassRecord> ClassesOfStudent(const std::string& userId) override {
        return Classes("WHERE c.class_id IN (SELECT class_id FROM class_members WHERE user_id=$1)", userId);
    }
    bool AddMember(const std::string& classId, const std::string& userId, int64_t now) override {
        return Run<bool>([&](pqxx::work& w) {
            // A pair already present inserts nothing, so joining twice gives false the second time
            // and keeps the first joined time.
            return w.exec_params("INSERT INTO class_members VALUES($1,$2,$3) ON CONFLICT DO NOTHING", classId, userId,
                                 now)
                       .affected_rows() == 1;
        });
    }
    bool RemoveMember(const std::string& classId, const std::string& userId) override {
        return Run<bool>([&](pqxx::work& w) {
            return w.exec_params("DELETE FROM class_members WHERE class_id=$1 AND user_id=$2", classId, userId)
                       .affected_rows() == 1;
        });
    }
    std::vector<MemberRecord> Members(const std::string& classId) override {
        return Run<std::vector<MemberRecord>>([&](pqxx::work& w) {
            std::vector<MemberRecord> members;
            // The LEFT JOINs keep a member who has no account, activity or document, with '' or 0
            // in their place. The tests on d stand in the ON clause for that reason: in WHERE they
            // would drop members without a document.
            for (const auto& row :
                 w.exec_params("SELECT m.user_id, coalesce(a.email,''), m.joined, coalesce(t.last_active,0), "
                               "coalesce(d.body,'') FROM class_members m "
                               "LEFT JOIN accounts a ON a.user_id=m.user_id "
                               "LEFT JOIN activity t ON t.user_id=m.user_id "
                               "LEFT JOIN documents d ON d.collection='user' AND d.id=m.user_id AND d.revision>0 "
                               "WHERE m.class_id=$1 "
                               "ORDER BY coalesce(a.email,'') COLLATE \"C\", m.user_id COLLATE \"C\"",
                               classId))
                members.push_back(MemberRecord{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<int64_t>(),
                                               row[3].as<int64_t>(), row[4].as<std::string>()});
            return members;
        });
    }
    bool PutAssignment(const AssignmentRecord& a) override {
        return Run<bool>([&](pqxx::work& w) {
            // Inserts, or changes title, due and questions of the same assignment; created keeps
            // its first value. When the id belongs to another class, the final WHERE holds the
            // update back, no row is affected and the answer is false.
            return w.exec_params("INSERT INTO assignments VALUES($1,$2,$3,$4,$5,$6) ON CONFLICT(assignment_id) DO "
                                 "UPDATE SET title=excluded.title, due=excluded.due, questions=excluded.questions "
                                 "WHERE assignments.class_id=excluded.class_id",
                                 a.assignmentId, a.classId, a.title, a.due, JoinNumbers(a.questions), a.created)
                       .affected_rows() == 1;
        });
    }
    bool DeleteAssignment(const std::string& classId, const std::string& assignmentId) override {
        return Run<bool>([&](pqxx::work& w) {
            return w.exec_params("DELETE FROM assignments WHERE class_id=$1 AND assignment_id=$2", classId,
                                 assignmentId)
                       .affected_rows() == 1;
        });
    }
    std::vector<AssignmentRecord> Assignments(const std::string& classId) override {
        return Run<std::vector<AssignmentRecord>>([&](pqxx::work& w) {
            std::vector<AssignmentRecord> out;
            for (const auto& row : w.exec_params("SELECT assignment_id, class_id, title, due, questions, created "
                                                 "FROM assignments WHERE class_id=$1 "
                                                 "ORDER BY created, assignment_id COLLATE \"C\"",
                                                 classId))
                out.push_back(AssignmentRecord{row[0].as<std::string>(), row[1].as<std::string>(),
                                               row[2].as<std::string>(), row[3].as<std::string>(),
                                               SplitNumbers(row[4].as<std::string>()), row[5].as<int64_t>()});
            return out;
        });
    }

    int64_t CountAttempt(const std::string& key, int64_t window) override {
        return Run<int64_t>([&](pqxx::work& w) {
            // Insert and increment are one statement, so calls from several processes are each
            // counted: the first in a window returns 1, the third 3.
            auto r = w.exec_params("INSERT INTO attempts VALUES($1,$2,1) ON CONFLICT(key, win) "
                                   "DO UPDATE SET count=attempts.count+1 RETURNING count",
                                   key, window);
            return r[0][0].as<int64_t>();
        });
    }
    void Sweep(int64_t now) override {
        Run<bool>([&](pqxx::work& w) {
            // Windows go once they started over an hour ago, so a rate limit's window must not be
            // longer than 3600 seconds, or its count would start again at 1 while it still runs.
            w.exec_params("DELETE FROM attempts WHERE win<$1", now - 3600);
            w.exec_params("DELETE FROM sessions WHERE refresh_expires<$1", now);
            return true;
        });
    }

private:
    std::unique_ptr<pqxx::connection> Connect() { return std::make_unique<pqxx::connection>(connection_); }

    // One transaction on a pooled connection. A connection that broke is
    // dropped and the error reported; the caller's request fails.
    template <class T, class F> T Run(F&& body) {
        // c is declared before giveBack and outlives it, and giveBack holds it by reference, so
        // the pool gets back whatever c is at the end: the connection, a new one, or null.
        std::unique_ptr<pqxx::connection> c;
        {
            std::unique_lock lock(mutex_);
            // Blocks without a time limit until a connection is returned; the predicate also
            // covers a wake-up for one that another thread has already taken.
            available_.wait(lock, [&] { return !free_.empty(); });
            c = std::move(free_.back());
            free_.pop_back();
        }
        struct GiveBack {
            PostgresStore& store;
            std::unique_ptr<pqxx::connection>& c;
            // Runs on each way out, exceptions included, so the pool keeps its size. The
            // transaction object lives in the try block and is gone by then.
            ~GiveBack() {
                std::lock_guard lock(store.mutex_);
                store.free_.push_back(std::move(c));
                store.available_.notify_one();
            }
        } giveBack{*this, c};
        try {
            // A null entry is left by a broken connection and replaced here, so a restarted
            // database is picked up without restarting the server.
            if (!c || !c->is_open()) c = Connect();
            pqxx::work w(*c);
            T result = body(w);
            // If body throws, this is skipped and the destructor of w rolls the transaction back.
            w.commit();
            return result;
        } catch (const pqxx::unique_violation&) {
            // Passed on as it is, ahead of the pqxx::failure handler that would otherwise make it
            // a StoreError; the insert methods turn it into false.
            throw;
        } catch (const pqxx::broken_connection& e) {
            c = nullptr; // connects again on its next use
            throw StoreError(std::string("PostgreSQL: ") + e.what());
        } catch (const pqxx::failure& e) {
            throw StoreError(std::string("PostgreSQL: ") + e.what());
        }
    }

    // In one transaction, the account's row locked: `change` when it exists,
    // and its sessions end.
    template <class F> bool ChangeAccount(const std::string& userId, F&& change) {
        return Run<bool>([&](pqxx::work& w) {
            if (w.exec_params("SELECT 1 FROM accounts WHERE user_id=$1 FOR UPDATE", userId).empty()) return false;
            change(w);
            w.exec_params("DELETE FROM sessions WHERE user_id=$1", userId);
            return true;
        });
    }

    // column becomes part of the SQL text, so it must be a fixed name from the code, as both
    // callers pass; value is bound as $1.
    std::optional<Account> AccountWhere(const char* column, const std::string& value) {
        std::string sql = std::string("SELECT user_id, coalesce(email,''), password_hash, coalesce(google_subject,'') "
                                      "FROM accounts WHERE ") + column + "=$1";
        return Run<std::optional<Account>>([&](pqxx::work& w) -> std::optional<Account> {
            auto r = w.exec_params(sql, value);
            if (r.empty()) return std::nullopt;
            return Account{r[0][0].as<std::string>(), r[0][1].as<std::string>(), r[0][2].as<std::string>(),
                           r[0][3].as<std::string>()};
        });
    }

    // where is pasted into the SQL, so it must be a literal that uses the alias c and exactly one
    // parameter, $1. The member count is taken in the same statement, and a class with nobody in
    // it gets 0.
    std::vector<ClassRecord> Classes(const char* where, const std::string& value) {
        std::string sql = std::string("SELECT c.class_id, c.teacher_id, c.name, c.code, c.created, "
                                      "(SELECT count(*) FROM class_members m WHERE m.class_id=c.class_id) "
                                      "FROM classes c ") +
                          where + " ORDER BY c.created, c.class_id COLLATE \"C\"";
        return Run<std::vector<ClassRecord>>([&](pqxx::work& w) {
            std::vector<ClassRecord> out;
            for (const auto& row : w.exec_params(sql, value))
                out.push_back(ClassRecord{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                                          row[3].as<std::string>(), row[4].as<int64_t>(), row[5].as<int64_t>()});
            return out;
        });
    }

    std::string connection_;
    std::mutex mutex_;
    std::condition_variable available_;
    // Guarded by mutex_. A null entry stands for a connection to be opened on its next use, so the
    // length tells how many may be lent, not how many are open.
    std::vector<std::unique_ptr<pqxx::connection>> free_;
};

} // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& connection, int connections) {
    return std::make_unique<PostgresStore>(connection, connections);
}

} // namespace server
