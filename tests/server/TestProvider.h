/*
 * Plays the provider's side of a browser sign-in with PKCE. /authorize stores the challenge and
 * redirect address under a new code and sends the browser back with it; /token checks both against
 * that record and answers with a signed ID token; /certs serves the public key for checking the
 * signature. One RsaSigner makes both the published key and the signatures, so they match. The
 * handlers run on the HTTP server's threads and share the issued codes under mutex_, while
 * `refuse` and `signingTime` are plain fields to be set before a sign-in starts.
 */
#pragma once
// A small OpenID Connect provider on loopback for the Google sign-in tests:
// it publishes its RSA keys as a JWKS and signs ID tokens with them (RS256).
#include "server/IdToken.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <sodium.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace server_test {

using Json = nlohmann::json;

class RsaSigner {
public:
    // The shared_ptr frees the key through EVP_PKEY_free, and copies of a signer share one key.
    explicit RsaSigner(std::string kid) : kid_(std::move(kid)), key_(EVP_RSA_gen(2048), EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("cannot make an RSA key");
    }
    const std::string& Kid() const { return kid_; }

    Json Jwk() const {
        // Only the public modulus and exponent go out, as unsigned big-endian bytes in base64url,
        // the form a JWK requires.
        return Json{{"kty", "RSA"}, {"alg", "RS256"}, {"use", "sig"}, {"kid", kid_},
                    {"n", server::Base64UrlEncode(Param(OSSL_PKEY_PARAM_RSA_N))},
                    {"e", server::Base64UrlEncode(Param(OSSL_PKEY_PARAM_RSA_E))}};
    }

    // header.claims.signature; `kid` in the header is this key's unless given.
    std::string Sign(const Json& claims, const std::string& headerKid = "", const std::string& alg = "RS256") const {
        // `headerKid` and `alg` change only what the header claims. The signature below is made
        // with this key and SHA-256 regardless, so a test can build a token whose header does not
        // fit its signature.
        Json header{{"alg", alg}, {"typ", "JWT"}, {"kid", headerKid.empty() ? kid_ : headerKid}};
        std::string input = server::Base64UrlEncode(header.dump()) + "." + server::Base64UrlEncode(claims.dump());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t length = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_.get());
        // With no buffer, this call only reports how much room the signature needs; the second
        // call writes it and sets the real length, 256 bytes for a 2048-bit key. OpenSSL's default
        // RSA padding, PKCS#1 v1.5, is the one RS256 calls for.
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        std::string signature(length, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(ctx);
        signature.resize(length);
        return input + "." + server::Base64UrlEncode(signature);
    }

private:
    std::string Param(const char* name) const {
        // Starting from null makes OpenSSL allocate the number, which is why it is freed below.
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(key_.get(), name, &bn);
        // BN_num_bytes counts no leading zero bytes: the usual exponent 65537 gives the three
        // bytes 01 00 01, which encode as "AQAB".
        std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
        BN_free(bn);
        return out;
    }
    std::string kid_;
    std::shared_ptr<EVP_PKEY> key_;
};

class TestProvider {
public:
    static constexpr const char* kIssuer = "https://accounts.test.example";
    static constexpr const char* kClientId = "molarion-test.apps.example";

    TestProvider() : signer_("key-1") {
        http_.Get("/certs", [this](const httplib::Request&, httplib::Response& res) {
            // Counted without mutex_, so the counter is atomic. A test can compare Fetches()
            // before and after a sign-in to see whether the keys were asked for again.
            ++fetches_;
            Json keys = Json::array();
            keys.push_back(signer_.Jwk());
            res.set_content(Json{{"keys", keys}}.dump(), "application/json");
        });
        // The authorization page "signs the player in" at once and sends the
        // browser back with a code bound to the PKCE challenge.
        http_.Get("/authorize", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            std::string redirect = req.get_param_value("redirect_uri");
            // rfind from position 0 is a prefix test: the redirect must start with the loopback
            // address and a colon. A rejected request leaves no code behind.
            if (req.get_param_value("client_id") != kClientId || req.get_param_value("code_challenge_method") != "S256" ||
                redirect.rfind("http://127.0.0.1:", 0) != 0) {
                res.status = 400;
                return;
            }
            std::string code = "code-" + std::to_string(++codes_);
            issued_[code] = Issued{req.get_param_value("code_challenge"), redirect};
            // A refusal goes back by the same redirect and with the same `state`, but carries an
            // error. The code recorded above is then never sent.
            std::string query = refuse ? "error=access_denied" : "code=" + code;
            res.set_redirect(redirect + "?" + query + "&state=" + req.get_param_value("state"));
        });
        http_.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            auto it = issued_.find(req.get_param_value("code"));
            // The lookup is tested first, so an unknown code stops the chain before it->second is
            // read.
            bool ok = it != issued_.end() && req.get_param_value("grant_type") == "authorization_code" &&
                      req.get_param_value("client_id") == kClientId &&
                      req.get_param_value("redirect_uri") == it->second.redirect &&
                      Challenge(req.get_param_value("code_verifier")) == it->second.challenge;
            // Erased only after `ok` has read the record, and whether or not the check passed: a
            // wrong verifier uses the code up too.
            if (it != issued_.end()) issued_.erase(it); // a code works once
            if (!ok) {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            // Every browser sign-in yields the same subject, "g-browser", and so the same player.
            res.set_content(Json{{"id_token", Token("g-browser", signingTime)}}.dump(), "application/json");
        });
        // Not SO_REUSEPORT: another test program could be given the same port.
        http_.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // The port is bound before the thread starts, so Url() and Settings() are right as soon as
        // the constructor returns.
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    ~TestProvider() {
        // listen_after_bind returns only once the server is stopped, so joining first would wait
        // forever.
        http_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool refuse = false;       // the player says no on the provider's page
    int64_t signingTime = 1'800'000'000; // the token endpoint's "now"

    server::OidcProvider Settings() const {
        return server::OidcProvider{{kIssuer}, kClientId, "http://127.0.0.1:" + std::to_string(port_) + "/certs"};
    }
    int Fetches() const { return fetches_; }
    const RsaSigner& Signer() const { return signer_; }

    Json Claims(const std::string& subject, int64_t now) const {
        return Json{{"iss", kIssuer},          {"aud", kClientId},    {"sub", subject},
                    {"email", subject + "@example.com"}, {"email_verified", true},
                    {"iat", now},              {"exp", now + 3600}};
    }
    std::string Token(const std::string& subject, int64_t now) const { return signer_.Sign(Claims(subject, now)); }

private:
    struct Issued {
        std::string challenge, redirect;
    };
    static std::string Challenge(const std::string& verifier) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
        // This is PKCE's S256 rule, the base64url form of the verifier's SHA-256. The length is
        // passed explicitly because the digest may contain zero bytes.
        return server::Base64UrlEncode(std::string(reinterpret_cast<char*>(digest), sizeof digest));
    }
    std::mutex mutex_;
    std::map<std::string, Issued> issued_;
    int codes_ = 0;
    RsaSigner signer_;
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> fetches_{0};
};

} // namespace server_test
