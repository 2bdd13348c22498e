#pragma once
// Sign-in providers outside the authentication service: the Google account
// on the device and the platform's game-services account. Neither exists on
// this platform yet, so the defaults report "not available on this device"
// through the same failure paths a real provider's refusal takes.
#include "engine/Task.h"
#include "services/Errors.h"

#include <functional>
#include <string>

namespace services {

struct GoogleAccount {
    std::string idToken; // never logged
    std::string email;
    std::string displayName;
};

class GoogleSignIn {
public:
    virtual ~GoogleSignIn() = default;
    // Ask for an ID token, for the game's web client identifier.
    virtual void Configure(std::string webClientId) = 0;
    // Interactive sign-in; fails with a ServiceError the player can read.
    virtual engine::Task<GoogleAccount> SignIn() = 0;
    virtual void SignOut() = 0;
    // Whether a sign-in can be offered at all (a client is configured).
    virtual bool Available() const { return true; }
};

enum class GameServicesStatus { Success, Canceled, InternalError, NotAvailable };
// "Success", "Canceled", "InternalError", "NotAvailable".
const char* StatusName(GameServicesStatus status);

class GameServicesSignIn {
public:
    virtual ~GameServicesSignIn() = default;
    virtual void Activate() = 0;
    // `done` is called once, on the main thread in a later frame.
    virtual void Authenticate(std::function<void(GameServicesStatus)> done) = 0;
    // After a successful Authenticate: `done` gets the server auth code
    // (never logged), once, on the main thread in a later frame.
    virtual void RequestServerSideAccess(bool forceRefreshToken, std::function<void(std::string)> done) = 0;
};

class UnavailableGoogleSignIn : public GoogleSignIn {
public:
    void Configure(std::string webClientId) override { webClientId_ = std::move(webClientId); }
    engine::Task<GoogleAccount> SignIn() override;
    void SignOut() override {}
    bool Available() const override { return false; }

private:
    std::string webClientId_;
};

class UnavailableGameServices : public GameServicesSignIn {
public:
    void Activate() override {}
    void Authenticate(std::function<void(GameServicesStatus)> done) override;
    // Never called back: there is no game-services account to give a code.
    void RequestServerSideAccess(bool, std::function<void(std::string)>) override {}
};

} // namespace services
