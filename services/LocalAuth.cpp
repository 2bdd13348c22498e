#include "services/LocalAuth.h"

#include "engine/Log.h"

#include <sodium.h>

#include <fstream>
#include <system_error>

namespace services {

namespace fs = std::filesystem;

namespace {

std::string RandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

// The session secret is random and long, so a plain keyed-less BLAKE2b hash
// is enough: the store alone does not let anyone sign in.
std::string SecretHash(const std::string& secret) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

User ToUser(const AccountRow& row) { return User{row.userId, row.displayName, row.email, row.email.empty()}; }

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count; // every UTF-8 sequence has one lead byte
    return count;
}

// Tasks that wait on a background thread take their inputs by value and
// build the work before the wait (GCC 12 and coroutine temporaries).
engine::Task<bool> VerifyInBackground(std::string hash, std::string password) {
    std::function<bool()> verify = [hash = std::move(hash), password = std::move(password)]() mutable {
        bool ok = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
        sodium_memzero(password.data(), password.size());
        return ok;
    };
    co_return co_await engine::RunInBackground<bool>(std::move(verify));
}

} // namespace

PasswordCost PasswordCost::Interactive() {
    return PasswordCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

std::string NormaliseEmail(std::string_view email) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!email.empty() && isSpace(email.front())) email.remove_prefix(1);
    while (!email.empty() && isSpace(email.back())) email.remove_suffix(1);
    std::string out;
    out.reserve(email.size());
    for (char c : email) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    auto at = out.find('@');
    bool ok = !out.empty() && out.size() <= 254 && at != std::string::npos && at > 0 &&
              out.find('@', at + 1) == std::string::npos;
    if (ok) {
        std::string_view domain = std::string_view(out).substr(at + 1);
        auto dot = domain.rfind('.');
        ok = dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size() && domain.front() != '.' &&
             domain.find("..") == std::string_view::npos;
        for (char c : out)
            if (isSpace(c) || static_cast<unsigned char>(c) < 0x20) ok = false;
    }
    if (!ok) throw ServiceError(ErrorCode::InvalidEmail, "The e-mail address is not valid");
    return out;
}

void CheckPasswordStrength(std::string_view password) {
    if (CharacterCount(password) < kMinimumPasswordLength)
        throw ServiceError(ErrorCode::WeakPassword, "The password must have at least " +
                                                        std::to_string(kMinimumPasswordLength) + " characters");
}

LocalAuthService::LocalAuthService(LocalStore& store, fs::path sessionFile, PasswordCost cost)
    : store_(store), sessionFile_(std::move(sessionFile)), cost_(cost) {
    if (sodium_init() < 0) throw ServiceError(ErrorCode::StoreUnavailable, "libsodium cannot start");
    RestoreSession();
}

engine::Task<std::string> LocalAuthService::HashPassword(std::string password) {
    PasswordCost cost = cost_;
    std::function<std::string()> hash = [password = std::move(password), cost]() mutable {
        char out[crypto_pwhash_STRBYTES];
        int rc = crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit);
        sodium_memzero(password.data(), password.size());
        if (rc != 0) throw ServiceError(ErrorCode::StoreUnavailable, "Not enough memory to hash the password");
        return std::string(out);
    };
    co_return co_await engine::RunInBackground<std::string>(std::move(hash));
}

engine::Task<std::optional<User>> LocalAuthService::SignInWithEmail(std::string email, std::string password) {
    std::string address = NormaliseEmail(email);
    auto account = store_.AccountByEmail(address);
    if (!account || account->passwordHash.empty())
        throw ServiceError(ErrorCode::UserNotFound, "There is no account with this address");
    bool ok = co_await VerifyInBackground(account->passwordHash, std::move(password));
    if (!ok) throw ServiceError(ErrorCode::WrongPassword, "The password is wrong");
    // The account may have changed while the hash was checked.
    account = store_.AccountById(account->userId);
    if (!account) throw ServiceError(ErrorCode::UserNotFound, "There is no account with this address");
    StartSession(*account);
    co_return current_;
}

engine::Task<User> LocalAuthService::CreateUserWithEmail(std::string email, std::string password) {
    std::string address = NormaliseEmail(email);
    CheckPasswordStrength(password);
    if (store_.AccountByEmail(address))
        throw ServiceError(ErrorCode::EmailAlreadyInUse, "The address is already used by another account");
    std::string hash = co_await HashPassword(std::move(password));
    AccountRow row{RandomHex(16), address, hash, ""};
    // Two registrations of one address at once: the store keeps the first.
    if (!store_.InsertAccount(row))
        throw ServiceError(ErrorCode::EmailAlreadyInUse, "The address is already used by another account");
    StartSession(row);
    co_return *current_;
}

engine::Task<User> LocalAuthService::SignInAnonymously() {
    if (current_ && current_->isAnonymous) co_return *current_;
    AccountRow row{RandomHex(16), "", "", ""};
    if (!store_.InsertAccount(row)) throw ServiceError(ErrorCode::StoreUnavailable, "Cannot add a guest player");
    StartSession(row);
    co_return *current_;
}

engine::Task<User> LocalAuthService::LinkWithEmail(std::string email, std::string password) {
    if (!current_) throw ServiceError(ErrorCode::NotSignedIn, "No player is signed in");
    if (!current_->isAnonymous)
        throw ServiceError(ErrorCode::AlreadyRegistered, "This player already has an address");
    std::string userId = current_->userId;
    std::string address = NormaliseEmail(email);
    CheckPasswordStrength(password);
    if (store_.AccountByEmail(address))
        throw ServiceError(ErrorCode::EmailAlreadyInUse, "The address is already used by another account");
    std::string hash = co_await HashPassword(std::move(password));
    if (!store_.SetCredentials(userId, address, hash))
        throw ServiceError(ErrorCode::EmailAlreadyInUse, "The address is already used by another account");
    // Signed out or switched meanwhile: the guest is registered all the same,
    // but the player now signed in is left as they are.
    if (current_ && current_->userId == userId) {
        current_->email = address;
        current_->isAnonymous = false;
        NotifyStateChanged();
    }
    co_return ToUser(*store_.AccountById(userId));
}

engine::Task<std::optional<User>> LocalAuthService::SignInWithCredential(Credential credential) {
    const char* what =
        credential.provider == Credential::Provider::Google ? "Google sign-in" : "Game-services sign-in";
    throw ServiceError(ErrorCode::NotAvailable, std::string(what) + " is not available on this device");
    co_return std::nullopt;
}

void LocalAuthService::SignOut() {
    std::error_code ec;
    fs::remove(sessionFile_, ec);
    try {
        store_.ClearSession();
    } catch (const ServiceError& e) {
        // The session file is gone, so the player is not remembered anyway.
        engine::Log::Warning(std::string("Cannot clear the remembered player: ") + e.what());
    }
    if (!current_) return;
    current_.reset();
    NotifyStateChanged();
}

void LocalAuthService::StartSession(const AccountRow& account) {
    std::string secret = RandomHex(32);
    try {
        store_.SaveSession(account.userId, SecretHash(secret));
        if (!WriteSessionFile(secret)) engine::Log::Warning("Cannot write the session file; the player is not remembered");
    } catch (const ServiceError& e) {
        engine::Log::Warning(std::string("Cannot remember the player: ") + e.what());
    }
    sodium_memzero(secret.data(), secret.size());
    current_ = ToUser(account);
    NotifyStateChanged();
}

bool LocalAuthService::WriteSessionFile(const std::string& secret) {
    std::error_code ec;
    if (sessionFile_.has_parent_path()) fs::create_directories(sessionFile_.parent_path(), ec);
    fs::path temp = sessionFile_.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
        out << secret;
        if (!out.flush()) return false;
    }
    fs::rename(temp, sessionFile_, ec);
    return !ec;
}

void LocalAuthService::RestoreSession() {
    std::optional<LocalStore::Session> session;
    try {
        session = store_.LoadSession();
    } catch (const ServiceError& e) {
        engine::Log::Warning(std::string("Cannot read the remembered player: ") + e.what());
        return;
    }
    if (!session) return;
    std::string secret;
    {
        std::ifstream in(sessionFile_, std::ios::binary);
        std::getline(in, secret);
    }
    std::string hash = SecretHash(secret);
    sodium_memzero(secret.data(), secret.size());
    bool match = hash.size() == session->secretHash.size() &&
                 sodium_memcmp(hash.data(), session->secretHash.data(), hash.size()) == 0;
    auto account = match ? store_.AccountById(session->userId) : std::nullopt;
    if (!account) {
        engine::Log::Info("The remembered player's session does not match this device; nobody is signed in");
        try {
            store_.ClearSession();
        } catch (const ServiceError&) {
        }
        return;
    }
    current_ = ToUser(*account);
}

} // namespace services
