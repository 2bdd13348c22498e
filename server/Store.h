#pragma once
// Where the cloud server keeps accounts, sessions, documents and sign-in
// attempts. Every call may come from any request thread; each is one
// transaction, so several server processes on one database serve the same
// players (nothing a request needs lives only in one process).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Account {
    std::string userId;
    std::string email;         // empty for an account made by Google sign-in
    std::string passwordHash;  // Argon2id string; empty without a password
    std::string googleSubject; // the provider's stable user ID, or empty
};

struct Session {
    std::string userId;
    int64_t accessExpires = 0;  // unix seconds
    int64_t refreshExpires = 0; // unix seconds
};

struct StoredDocument {
    std::string body; // JSON object of the fields
    int64_t revision = 0;
};

// A teacher's class; pupils join it with its code.
struct ClassRecord {
    std::string classId;
    std::string teacherId;
    std::string name;
    std::string code;
    int64_t created = 0;  // unix seconds
    int64_t students = 0; // filled by the listings
};

// Questions of the question table, by number, set for a class.
struct AssignmentRecord {
    std::string assignmentId;
    std::string classId;
    std::string title;
    std::string due; // YYYY-MM-DD
    std::vector<int32_t> questions;
    int64_t created = 0;
};

// A pupil of a class with what the teacher's table needs.
struct MemberRecord {
    std::string userId;
    std::string email;
    int64_t joined = 0;
    int64_t lastActive = 0; // unix seconds of the last document write; 0: never
    std::string document;   // the player's fields as JSON, or empty
};

class Store {
public:
    virtual ~Store() = default;

    // False when the address (or Google subject) already has an account.
    virtual bool InsertAccount(const Account& account) = 0;
    virtual std::optional<Account> AccountByEmail(const std::string& email) = 0;
    virtual std::optional<Account> AccountByGoogle(const std::string& subject) = 0;

    // Sessions by the hashes of their tokens; the tokens themselves are never stored.
    virtual void InsertSession(const std::string& accessHash, const std::string& refreshHash,
                               const Session& session) = 0;
    virtual std::optional<Session> SessionByAccess(const std::string& accessHash) = 0;
    // Swaps a session's tokens for new ones when `refreshHash` is live at
    // `now`; the old pair stops working. None when it is unknown or expired.
    virtual std::optional<Session> Refresh(const std::string& refreshHash, int64_t now,
                                           const std::string& newAccessHash, const std::string& newRefreshHash,
                                           int64_t accessExpires, int64_t refreshExpires) = 0;
    virtual void DeleteSession(const std::string& accessHash) = 0;

    virtual std::optional<StoredDocument> ReadDocument(const std::string& collection, const std::string& id) = 0;
    // In one transaction, with the document locked: `compose` gets what is
    // stored (none for a new document) and gives the new body, stored at the
    // next revision. Returns what was stored.
    using Compose = std::function<std::string(const std::optional<StoredDocument>& current)>;
    virtual StoredDocument WriteDocument(const std::string& collection, const std::string& id,
                                         const Compose& compose) = 0;

    // For the administrator (molarion-cloud admin): every account by
    // address, then by ID; a new password hash, which ends the account's
    // sessions; an account erased with its sessions, its documents (those
    // whose ID is its user ID, in every collection), its roles, its places
    // in classes and the classes it teaches. False when there is no account
    // with that ID.
    virtual std::vector<Account> ListAccounts() = 0;
    virtual bool SetPasswordHash(const std::string& userId, const std::string& passwordHash) = 0;
    virtual bool DeleteAccount(const std::string& userId) = 0;

    // Roles of an account ("teacher"). False when there is no such account.
    virtual bool SetRole(const std::string& userId, const std::string& role, bool granted) = 0;
    virtual bool HasRole(const std::string& userId, const std::string& role) = 0;

    // Classes. Inserting or renewing gives false when another class holds the code.
    virtual bool InsertClass(const ClassRecord& record) = 0;
    virtual bool SetClassCode(const std::string& classId, const std::string& code) = 0;
    virtual std::optional<ClassRecord> ClassById(const std::string& classId) = 0;
    virtual std::optional<ClassRecord> ClassByCode(const std::string& code) = 0;
    virtual std::vector<ClassRecord> ClassesOfTeacher(const std::string& teacherId) = 0;
    virtual std::vector<ClassRecord> ClassesOfStudent(const std::string& userId) = 0;
    // False when the pupil was already in (joining) or not in (leaving) the class.
    virtual bool AddMember(const std::string& classId, const std::string& userId, int64_t now) = 0;
    virtual bool RemoveMember(const std::string& classId, const std::string& userId) = 0;
    // The class's pupils by address, then ID, each with their document.
    virtual std::vector<MemberRecord> Members(const std::string& classId) = 0;
    // Inserts or replaces by ID; false when the ID belongs to another class.
    virtual bool PutAssignment(const AssignmentRecord& record) = 0;
    virtual bool DeleteAssignment(const std::string& classId, const std::string& assignmentId) = 0;
    // Oldest first.
    virtual std::vector<AssignmentRecord> Assignments(const std::string& classId) = 0;

    // Counts one attempt under `key` in the window starting at `window`
    // (unix seconds) and gives the count so far in that window.
    virtual int64_t CountAttempt(const std::string& key, int64_t window) = 0;
    // Drops attempt windows and sessions that ended before `now`.
    virtual void Sweep(int64_t now) = 0;
};

// One SQLite file in WAL mode; created with its folders. Throws StoreError.
std::unique_ptr<Store> OpenSqliteStore(const std::string& file);
// A PostgreSQL connection string (libpq's form); `connections` are opened
// and shared by the request threads. Throws StoreError.
std::unique_ptr<Store> OpenPostgresStore(const std::string& connection, int connections);

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace server
