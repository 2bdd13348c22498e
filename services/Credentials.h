#pragma once
// The platform's secure credential store, for the one password of the last
// e-mail sign-in. On the desktop that is the Secret Service (GNOME Keyring,
// KWallet) through libsecret; where none answers nothing is stored and the
// log says so.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace services {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Whether secrets are really kept.
    virtual bool Keeps() const = 0;
    // Each returns false (and logs, never the secret) when the store refuses.
    virtual bool Store(std::string_view secret) = 0;
    virtual std::optional<std::string> Load() = 0;
    virtual bool Remove() = 0;
};

// Keeps nothing; Store logs that the password is not kept.
class NoCredentialStore : public CredentialStore {
public:
    bool Keeps() const override { return false; }
    bool Store(std::string_view secret) override;
    std::optional<std::string> Load() override { return std::nullopt; }
    bool Remove() override { return true; }
};

// The Secret Service's store when one answers on the session bus, else a
// NoCredentialStore (and a log line saying why). Blocks for the D-Bus round
// trip: call it off the main thread.
std::unique_ptr<CredentialStore> OpenCredentialStore();

} // namespace services
