#pragma once
// The one embedded SQLite file behind the local accounts and documents:
// $XDG_DATA_HOME/molarion/services.sqlite (else ~/.local/share/molarion/).
// Every change is one transaction, so a crash leaves either the old or the
// new content, never a mix. Calls from other threads take turns.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace services {

struct AccountRow {
    std::string userId;
    std::string email;        // empty for a guest
    std::string passwordHash; // Argon2id string; empty for a guest
    std::string displayName;
};

class LocalStore {
public:
    // Opens or creates the file and its folders. A file SQLite cannot read is
    // moved aside as "<name>.bad-<unix ms>" and a new one started. Null when
    // even that fails (the services are then unavailable); `error` says why.
    // The file and its folder are made owner-only. kInMemory opens a store
    // that lives as long as this run (nothing written to disk).
    static std::unique_ptr<LocalStore> Open(const std::filesystem::path& file, std::string& error);
    static constexpr const char* kInMemory = ":memory:";
    static std::filesystem::path DefaultPath();

    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Accounts. The address is compared as stored (callers normalise it).
    std::optional<AccountRow> AccountByEmail(std::string_view email);
    std::optional<AccountRow> AccountById(std::string_view userId);
    // False when the address already has an account (nothing written).
    bool InsertAccount(const AccountRow& row);
    // Gives a guest an address and password; false when the address is taken.
    bool SetCredentials(std::string_view userId, std::string_view email, std::string_view passwordHash);

    // The remembered player: one session, its secret kept only as a hash.
    void SaveSession(std::string_view userId, std::string_view secretHash);
    struct Session {
        std::string userId;
        std::string secretHash;
    };
    std::optional<Session> LoadSession();
    // Forgets the session with this hash (any session when empty); a newer
    // one started meanwhile stays.
    void ClearSession(std::string_view secretHash = {});

    // The guest of this computer: "Play without an account" comes back to
    // them until they register an address.
    std::optional<std::string> DeviceGuest();
    void SetDeviceGuest(std::string_view userId);

    // Documents: the encoded body, replaced whole.
    std::optional<std::string> ReadDocument(std::string_view collection, std::string_view id);
    void ReplaceDocument(std::string_view collection, std::string_view id, std::string_view body);
    // Reads and replaces in one transaction, so another program writing the
    // same file cannot slip in between; `change` gets the stored body (none
    // when there is none) and gives the new one, which is returned.
    std::string UpdateDocument(std::string_view collection, std::string_view id,
                               const std::function<std::string(const std::optional<std::string>&)>& change);

private:
    LocalStore(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    static std::unique_ptr<LocalStore> TryOpen(const std::filesystem::path& file, bool& badFile, std::string& error);
    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; rolls back on a throw.
    void Transaction(const std::function<void()>& body);
    [[noreturn]] void Fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::recursive_mutex mutex_;
};

} // namespace services
