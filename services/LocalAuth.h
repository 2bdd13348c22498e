#pragma once
// The embedded authentication service: accounts in the local store,
// passwords kept only as Argon2id hashes (libsodium's crypto_pwhash_str).
// Hashing and every write to the store run on a background thread, so a
// sign-in never holds up a frame. The signed-in player is remembered across
// restarts the way a hosted service does it: a random session secret in a
// file beside the store (owner only), and only its hash in the store.
#include "services/Auth.h"
#include "services/LocalStore.h"
#include "services/Passwords.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>

namespace services {

class LocalAuthService : public AuthService {
public:
    // Restores the remembered player when the session file matches the store.
    // Background work holds the store, so it may outlive this object.
    LocalAuthService(std::shared_ptr<LocalStore> store, std::filesystem::path sessionFile,
                     PasswordCost cost = PasswordCost::Interactive());

    std::optional<User> CurrentUser() const override { return current_; }
    engine::Task<std::optional<User>> SignInWithEmail(std::string email, std::string password) override;
    engine::Task<User> CreateUserWithEmail(std::string email, std::string password) override;
    engine::Task<User> SignInAnonymously() override;
    engine::Task<User> LinkWithEmail(std::string email, std::string password) override;
    engine::Task<std::optional<User>> SignInWithCredential(Credential credential) override;
    void SignOut() override;

    const PasswordCost& Cost() const { return cost_; }

    // What background work needs of the service, shared with it.
    struct Shared {
        std::shared_ptr<LocalStore> store;
        std::filesystem::path sessionFile;
        PasswordCost cost;
        std::mutex sessionMutex; // the session file and row change together
    };
    // A finished sign-in: the account and its session's hash.
    struct SignedIn {
        AccountRow account;
        std::string sessionHash;
    };

private:
    engine::Task<User> Finish(engine::Task<SignedIn> work);
    void RestoreSession();

    std::shared_ptr<Shared> shared_;
    PasswordCost cost_;
    std::optional<User> current_;
    std::string sessionHash_; // of the current player's session
};

} // namespace services
