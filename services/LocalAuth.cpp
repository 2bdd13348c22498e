#include "services/LocalAuth.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <sodium.h>

#include <fstream>
#include <system_error>

namespace services {

namespace fs = std::filesystem;
using Shared = LocalAuthService::Shared;
using SignedIn = LocalAuthService::SignedIn;

namespace {

// Each byte becomes two digits, and the extra place is for the terminating zero, which is dropped
// again: 16 bytes give 32 characters. The raw bytes are wiped because they may be a session
// secret.
std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

// The session secret is random and long, so a plain BLAKE2b hash is enough:
// the store alone does not let anyone sign in.
std::string SecretHash(const std::string& secret) {
    // No key and no salt are used, so the same secret gives the same hash on the next start, which
    // RestoreSession depends on.
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// An empty address is what marks a guest, so storing an address for the account is enough to end
// the guest state.
User ToUser(const AccountRow& row) { return User{row.userId, row.displayName, row.email, row.email.empty()}; }

[[noreturn]] void AddressInUse() {
    throw ServiceError(ErrorCode::EmailAlreadyInUse, "The address is already used by another account");
}

// Background thread. Wipes the password once it is hashed.
std::string Hashed(const PasswordCost& cost, std::string& password) {
    auto hash = HashPassword(password, cost);
    if (!hash) throw ServiceError(ErrorCode::StoreUnavailable, "Not enough memory to hash the password");
    return *hash;
}

bool WriteSessionFile(const fs::path& file, const std::string& secret) {
    if (file.empty()) return false; // a store in memory remembers nobody
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    fs::path temp = file.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
        out << secret;
        if (!out.flush()) return false;
    }
    fs::rename(temp, file, ec);
    return !ec;
}

// Background thread: a new session for the player, its secret in the file,
// its hash in the store. A failure only means the player is not remembered.
std::string Remember(Shared& shared, const std::string& userId) {
    std::string secret = RandomHex(32);
    std::string hash = SecretHash(secret);
    // Covers the store and the file together. Otherwise two sign-ins at once could leave the hash
    // of one beside the secret of the other, and neither would be recognised on the next start.
    std::lock_guard lock(shared.sessionMutex);
    try {
        shared.store->SaveSession(userId, hash);
        if (!WriteSessionFile(shared.sessionFile, secret))
            engine::Log::Warning("Cannot write the session file; the player will not be remembered");
    } catch (const ServiceError& e) {
        engine::Log::Warning(std::string("Cannot remember the player: ") + e.what());
    }
    sodium_memzero(secret.data(), secret.size());
    // Returned even when saving failed: the player is signed in for this run all the same.
    return hash;
}

// Background thread: forgets one session (not a newer one).
void Forget(const std::shared_ptr<Shared>& shared, const std::string& hash) {
    // The job holds the shared block, so the store is still there if the service goes first.
    // Taking the session lock keeps the clearing from falling into the middle of a Remember.
    engine::Engine::Current().PostToBackground([shared, hash] {
        std::lock_guard lock(shared->sessionMutex);
        try {
            shared->store->ClearSession(hash);
        } catch (const ServiceError& e) {
            // The session file is gone, so nobody is remembered anyway.
            engine::Log::Warning(std::string("Cannot clear the remembered player: ") + e.what());
        }
    });
}

} // namespace

LocalAuthService::LocalAuthService(std::shared_ptr<LocalStore> store, fs::path sessionFile, PasswordCost cost)
    : shared_(std::make_shared<Shared>()), cost_(cost) {
    // Must come before any hashing, and RestoreSession below already hashes. A repeated start
    // returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) throw ServiceError(ErrorCode::StoreUnavailable, "libsodium cannot start");
    shared_->store = std::move(store);
    shared_->sessionFile = std::move(sessionFile);
    shared_->cost = cost;
    // Runs inside the constructor, after the store and the file are set, so a remembered player is
    // already current when the constructor returns.
    RestoreSession();
}

engine::Task<User> LocalAuthService::Finish(engine::Task<SignedIn> work) {
    // Failed work throws here, before anything is changed, so whoever was signed in before stays
    // signed in.
    SignedIn done = co_await work;
    current_ = ToUser(done.account);
    sessionHash_ = done.sessionHash;
    NotifyStateChanged();
    co_return *current_;
}

// Each operation checks what it can at once, then does its lookups, hashing
// and writes in one piece of background work. Inputs by value, work built
// before the wait (GCC 12 and coroutine temporaries).

engine::Task<std::optional<User>> LocalAuthService::SignInWithEmail(std::string email, std::string password) {
    std::string address = NormaliseEmail(email);
    // The lambda is mutable because it wipes its own copy of the password.
    std::function<SignedIn()> work = [shared = shared_, address, password = std::move(password)]() mutable {
        auto account = shared->store->AccountByEmail(address);
        // An account without a password hash has nothing to check against and is treated as
        // unknown.
        if (!account || account->passwordHash.empty()) {
            sodium_memzero(password.data(), password.size());
            throw ServiceError(ErrorCode::UserNotFound, "There is no account with this address");
        }
        bool ok = crypto_pwhash_str_verify(account->passwordHash.c_str(), password.data(), password.size()) == 0;
        // Wiped before the result is acted on, so a right and a wrong password are both cleared.
        sodium_memzero(password.data(), password.size());
        if (!ok) throw ServiceError(ErrorCode::WrongPassword, "The password is wrong");
        return SignedIn{*account, Remember(*shared, account->userId)};
    };
    engine::Task<User> finish = Finish(engine::RunInBackground<SignedIn>(std::move(work)));
    User user = co_await finish;
    co_return user;
}

engine::Task<User> LocalAuthService::CreateUserWithEmail(std::string email, std::string password) {
    std::string address = NormaliseEmail(email);
    CheckPasswordStrength(password);
    std::function<SignedIn()> work = [shared = shared_, address, password = std::move(password)]() mutable {
        if (shared->store->AccountByEmail(address)) {
            sodium_memzero(password.data(), password.size());
            AddressInUse();
        }
        AccountRow row{RandomHex(16), address, Hashed(shared->cost, password), ""};
        // Two registrations of one address at once: the store keeps the first.
        if (!shared->store->InsertAccount(row)) AddressInUse();
        return SignedIn{row, Remember(*shared, row.userId)};
    };
    engine::Task<User> finish = Finish(engine::RunInBackground<SignedIn>(std::move(work)));
    co_return co_await finish;
}

engine::Task<User> LocalAuthService::SignInAnonymously() {
    if (current_ && current_->isAnonymous) co_return *current_;
    std::function<SignedIn()> work = [shared = shared_] {
        // This computer's guest comes back with their progress, until they
        // have registered an address (then they sign in with it instead).
        if (auto known = shared->store->DeviceGuest())
            if (auto row = shared->store->AccountById(*known); row && row->email.empty())
                return SignedIn{*row, Remember(*shared, row->userId)};
        AccountRow row{RandomHex(16), "", "", ""};
        if (!shared->store->InsertAccount(row))
            throw ServiceError(ErrorCode::StoreUnavailable, "Cannot add a guest player");
        shared->store->SetDeviceGuest(row.userId);
        return SignedIn{row, Remember(*shared, row.userId)};
    };
    engine::Task<User> finish = Finish(engine::RunInBackground<SignedIn>(std::move(work)));
    co_return co_await finish;
}

engine::Task<User> LocalAuthService::LinkWithEmail(std::string email, std::string password) {
    if (!current_) throw ServiceError(ErrorCode::NotSignedIn, "No player is signed in");
    if (!current_->isAnonymous) throw ServiceError(ErrorCode::AlreadyRegistered, "This player already has an address");
    std::string userId = current_->userId;
    std::string address = NormaliseEmail(email);
    CheckPasswordStrength(password);
    std::function<AccountRow()> work = [shared = shared_, userId, address, password = std::move(password)]() mutable {
        if (shared->store->AccountByEmail(address)) {
            sodium_memzero(password.data(), password.size());
            AddressInUse();
        }
        if (!shared->store->SetCredentials(userId, address, Hashed(shared->cost, password))) AddressInUse();
        auto row = shared->store->AccountById(userId);
        if (!row) throw ServiceError(ErrorCode::UserNotFound, "The guest player is gone");
        return *row;
    };
    engine::Task<AccountRow> linking = engine::RunInBackground<AccountRow>(std::move(work));
    AccountRow row = co_await linking;
    // Signed out or switched meanwhile: the guest is registered all the same,
    // and the player now signed in is left as they are.
    if (current_ && current_->userId == userId) {
        current_ = ToUser(row);
        NotifyStateChanged();
    }
    co_return ToUser(row);
}

engine::Task<std::optional<User>> LocalAuthService::SignInWithCredential(Credential credential) {
    const char* what = credential.provider == Credential::Provider::Google ? "Google sign-in" : "Game-services sign-in";
    throw ServiceError(ErrorCode::NotAvailable, std::string(what) + " is not available on this device");
    // Never reached, but it makes this function a coroutine, so the error arrives through the task
    // like that of the other operations and not out of the call itself.
    co_return std::nullopt;
}

void LocalAuthService::SignOut() {
    // Without the file nobody is remembered; the store's row goes later.
    std::error_code ec;
    // A missing file is no error here.
    fs::remove(shared_->sessionFile, ec);
    // The hash is emptied as it is handed over, so a second sign-out does not clear the same
    // session again.
    if (!sessionHash_.empty()) Forget(shared_, std::exchange(sessionHash_, {}));
    // Listeners hear of a sign-out only when somebody was signed in.
    if (!current_) return;
    current_.reset();
    NotifyStateChanged();
}

void LocalAuthService::RestoreSession() {
    std::optional<LocalStore::Session> session;
    try {
        session = shared_->store->LoadSession();
    } catch (const ServiceError& e) {
        engine::Log::Warning(std::string("Cannot read the remembered player: ") + e.what());
        return;
    }
    if (!session) return;
    std::string secret;
    {
        std::ifstream in(shared_->sessionFile, std::ios::binary);
        std::getline(in, secret);
    }
    std::string hash = SecretHash(secret);
    sodium_memzero(secret.data(), secret.size());
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both.
    // It takes the same time wherever they differ.
    bool match = hash.size() == session->secretHash.size() &&
                 sodium_memcmp(hash.data(), session->secretHash.data(), hash.size()) == 0;
    // Even with a matching secret the account can be missing, and that ends the same way as a
    // mismatch.
    auto account = match ? shared_->store->AccountById(session->userId) : std::nullopt;
    if (!account) {
        engine::Log::Info("The remembered player's session does not match this device; nobody is signed in");
        Forget(shared_, session->secretHash);
        return;
    }
    current_ = ToUser(*account);
    // The session goes on with the same secret and hash, so a later SignOut knows which one to
    // clear.
    sessionHash_ = session->secretHash;
}

} // namespace services
