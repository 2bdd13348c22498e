#pragma once
// Google sign-in on the desktop: OpenID Connect for installed apps. The
// browser shows Google's page; Google sends the player back to a one-time
// loopback address of the game's, with a code that only this run can turn
// into an ID token (PKCE: the code is bound to a secret the browser never
// sees). The ID token goes to the cloud server, which checks it.
#include "services/Providers.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace services {

struct OidcSettings {
    std::string authorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string tokenEndpoint = "https://oauth2.googleapis.com/token";
    // Google gives installed apps a client "secret" that cannot stay secret;
    // sent when set, because Google's token endpoint asks for it.
    std::string clientSecret;
    std::chrono::milliseconds timeout{std::chrono::minutes(3)}; // for the player to finish in the browser
    // Opens the address in the player's browser; false when it cannot.
    // Default: xdg-open.
    std::function<bool(const std::string& url)> openBrowser;
};

class OidcGoogleSignIn : public GoogleSignIn {
public:
    explicit OidcGoogleSignIn(OidcSettings settings);
    ~OidcGoogleSignIn() override;

    void Configure(std::string webClientId) override { clientId_ = std::move(webClientId); }
    bool Available() const override { return !clientId_.empty(); }
    // Fails with NotAvailable (the browser cannot be opened, the player
    // refused, the time ran out) or Unreachable (the token endpoint).
    engine::Task<GoogleAccount> SignIn() override;
    // Nothing is kept on the device, so there is nothing to forget.
    void SignOut() override {}

    struct Flow;

private:
    OidcSettings settings_;
    std::string clientId_;
    std::shared_ptr<Flow> running_;
    // Every sign-in's flow and thread, closed and joined at the end.
    std::vector<std::shared_ptr<Flow>> flows_;
    std::vector<std::thread> threads_;
};

} // namespace services
