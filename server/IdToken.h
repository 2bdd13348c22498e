#pragma once
// Checks a Google (OpenID Connect) ID token: an RS256 signature by one of
// the provider's published keys (its JWKS, fetched and cached by key ID),
// the issuer, the audience (the game's client ID) and the expiry.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct OidcProvider {
    std::vector<std::string> issuers; // Google's: https://accounts.google.com and accounts.google.com
    std::string audience;             // the game's OAuth client ID
    std::string jwksUrl;              // e.g. https://www.googleapis.com/oauth2/v3/certs
};

struct IdTokenClaims {
    std::string subject;
    std::string email; // empty unless the provider says it is verified
};

class TokenRejected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IdTokenVerifier {
public:
    explicit IdTokenVerifier(OidcProvider provider);
    ~IdTokenVerifier();
    IdTokenVerifier(const IdTokenVerifier&) = delete;
    IdTokenVerifier& operator=(const IdTokenVerifier&) = delete;

    // The token's claims; TokenRejected says why it is not accepted.
    IdTokenClaims Verify(const std::string& token, int64_t now);

private:
    struct Key;
    std::shared_ptr<Key> KeyFor(const std::string& kid, int64_t now);
    void Fetch();

    OidcProvider provider_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Key>> keys_;
    int64_t lastFetch_ = 0;
};

// base64url without padding, as JWTs use it.
std::string Base64UrlDecode(const std::string& text);
std::string Base64UrlEncode(const std::string& bytes);

} // namespace server
