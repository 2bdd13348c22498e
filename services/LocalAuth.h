#pragma once
// The embedded authentication service: accounts in the local store,
// passwords kept only as Argon2id hashes (libsodium's crypto_pwhash_str),
// hashed and checked on a background thread so a sign-in never holds up a
// frame. The signed-in player is remembered across restarts the way a hosted
// service does it: a random session secret in a file beside the store (owner
// only), and only its hash in the store.
#include "services/Auth.h"
#include "services/LocalStore.h"

#include <cstddef>
#include <filesystem>

namespace services {

// Argon2id work per hash. The default is libsodium's "interactive" level:
// 2 passes over 64 MiB.
struct PasswordCost {
    unsigned long long opsLimit;
    size_t memLimit;
    static PasswordCost Interactive();
};

// Trims the address and lowers its ASCII letters; throws InvalidEmail when it
// is empty or not of the form name@domain.tld.
std::string NormaliseEmail(std::string_view email);
// Throws WeakPassword when it has fewer than kMinimumPasswordLength characters.
void CheckPasswordStrength(std::string_view password);

class LocalAuthService : public AuthService {
public:
    // Restores the remembered player when the session file matches the store.
    LocalAuthService(LocalStore& store, std::filesystem::path sessionFile, PasswordCost cost = PasswordCost::Interactive());

    std::optional<User> CurrentUser() const override { return current_; }
    engine::Task<std::optional<User>> SignInWithEmail(std::string email, std::string password) override;
    engine::Task<User> CreateUserWithEmail(std::string email, std::string password) override;
    engine::Task<User> SignInAnonymously() override;
    engine::Task<User> LinkWithEmail(std::string email, std::string password) override;
    engine::Task<std::optional<User>> SignInWithCredential(Credential credential) override;
    void SignOut() override;

    const PasswordCost& Cost() const { return cost_; }

private:
    engine::Task<std::string> HashPassword(std::string password);
    void StartSession(const AccountRow& account);
    void RestoreSession();
    bool WriteSessionFile(const std::string& secret);

    LocalStore& store_;
    std::filesystem::path sessionFile_;
    PasswordCost cost_;
    std::optional<User> current_;
};

} // namespace services
