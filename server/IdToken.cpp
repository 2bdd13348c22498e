/*
 * Turns a signed ID token into claims the server can act on, or throws TokenRejected. Verify
 * splits the token at its dots, takes the key ID from the header, gets the RSA key from KeyFor and
 * checks the signature before it parses the claims, so no claim is used unsigned. KeyFor serves
 * keys from keys_ under mutex_ and calls Fetch for an ID it does not hold, at limited intervals.
 * Base64UrlDecode serves both the token's parts and the numbers inside the published keys.
 */
#include "server/IdToken.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <sodium.h>

#include <algorithm>

namespace server {

using Json = nlohmann::json;

namespace {

// Clocks of the provider and the server may differ a little.
constexpr int64_t kClockSkew = 60;
// An unknown key ID refetches the keys at most this often.
constexpr int64_t kRefetchSeconds = 30;

// Builds a public key from the big-endian bytes of modulus and exponent; the common exponent 65537
// arrives as 01 00 01. A failed step leaves key null and still reaches the cleanup below, since
// OpenSSL's free functions accept null.
std::shared_ptr<EVP_PKEY> RsaKey(const std::string& n, const std::string& e) {
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    BIGNUM* bn = BN_bin2bn(bytes(n), static_cast<int>(n.size()), nullptr);
    BIGNUM* be = BN_bin2bn(bytes(e), static_cast<int>(e.size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    EVP_PKEY* key = nullptr;
    if (bn && be && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be)) {
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        if (params && ctx && EVP_PKEY_fromdata_init(ctx) == 1)
            EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(ctx);
        OSSL_PARAM_free(params);
    }
    // The builder refers to bn and be until OSSL_PARAM_BLD_to_param has run, so they must not be
    // freed earlier.
    OSSL_PARAM_BLD_free(bld);
    BN_free(bn);
    BN_free(be);
    if (!key) return nullptr;
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

bool VerifyRs256(EVP_PKEY* key, const std::string& data, const std::string& signature) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // EVP_DigestVerify returns 1 for a match, 0 for a mismatch and possibly a negative value on an
    // error, so the result is compared with 1 and not used as a truth value.
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                               reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

Json ParsePart(const std::string& part, const char* what) {
    Json json = Json::parse(Base64UrlDecode(part), nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw TokenRejected(std::string("the token's ") + what + " is not JSON");
    return json;
}

} // namespace

struct IdTokenVerifier::Key {
    std::shared_ptr<EVP_PKEY> rsa;
};

// Decoded bytes never outnumber the characters, so a buffer of the text's size is enough: "TWE"
// starts with 3 bytes and is cut to the 2 of "Ma". Padding and stray characters are refused, not
// skipped.
std::string Base64UrlDecode(const std::string& text) {
    std::string out(text.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        throw TokenRejected("not base64url");
    out.resize(length);
    return out;
}

std::string Base64UrlEncode(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The buffer includes room for a closing NUL, which is cut off here: 2 bytes give 3 characters
    // and the NUL.
    out.resize(out.find('\0'));
    return out;
}

IdTokenVerifier::IdTokenVerifier(OidcProvider provider) : provider_(std::move(provider)) {}
IdTokenVerifier::~IdTokenVerifier() = default;

// Runs with mutex_ held by KeyFor. The new set is built aside and replaces keys_ at the end, so a
// failed fetch leaves the earlier keys in use.
void IdTokenVerifier::Fetch() {
    // "https://host[:port]/path": the client wants the origin and the path apart.
    const std::string& url = provider_.jwksUrl;
    size_t scheme = url.find("://");
    size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    if (slash == std::string::npos) throw TokenRejected("the provider's key address is not a URL");
    httplib::Client client(url.substr(0, slash));
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    auto response = client.Get(url.substr(slash).c_str());
    if (!response || response->status != 200) throw TokenRejected("the provider's keys cannot be fetched");
    Json jwks = Json::parse(response->body, nullptr, false);
    if (jwks.is_discarded() || !jwks.contains("keys") || !jwks["keys"].is_array())
        throw TokenRejected("the provider's keys are not a key set");
    std::map<std::string, std::shared_ptr<Key>> keys;
    for (const auto& k : jwks["keys"]) {
        if (!k.is_object() || k.value("kty", "") != "RSA" || !k.contains("kid") || !k["kid"].is_string() ||
            !k.contains("n") || !k["n"].is_string() || !k.contains("e") || !k["e"].is_string())
            continue;
        // A key may leave out "alg"; only a different value rules it out.
        if (k.contains("alg") && k["alg"] != "RS256") continue;
        try {
            auto rsa = RsaKey(Base64UrlDecode(k["n"]), Base64UrlDecode(k["e"]));
            if (rsa) keys[k["kid"].get<std::string>()] = std::make_shared<Key>(Key{rsa});
        } catch (const TokenRejected&) {
            // A malformed key is skipped; the others still count.
        }
    }
    keys_ = std::move(keys);
}

// The shared pointer keeps the key alive while the caller verifies without the lock, even if
// another thread replaces keys_ meanwhile. A fetch happens under the lock, so other callers wait
// for it.
std::shared_ptr<IdTokenVerifier::Key> IdTokenVerifier::KeyFor(const std::string& kid, int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(kid);
    if (it != keys_.end()) return it->second;
    // The provider rotates its keys: an unknown one fetches the set again.
    if (lastFetch_ != 0 && now - lastFetch_ < kRefetchSeconds) return nullptr;
    // Set before Fetch so that a failed attempt counts too: after one at 1000, an unknown ID gets
    // null up to 1029 and fetches again at 1030.
    lastFetch_ = now;
    Fetch();
    it = keys_.find(kid);
    return it == keys_.end() ? nullptr : it->second;
}

IdTokenClaims IdTokenVerifier::Verify(const std::string& token, int64_t now) {
    // Exactly two dots are accepted. In "aa.bb.cc" first is 2 and second is 5; the signature
    // covers "aa.bb", dot included.
    size_t first = token.find('.');
    size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        throw TokenRejected("not a signed token");
    Json header = ParsePart(token.substr(0, first), "header");
    // The algorithm is fixed here, so the header cannot choose another way of checking.
    if (header.value("alg", "") != "RS256") throw TokenRejected("not signed with RS256");
    if (!header.contains("kid") || !header["kid"].is_string()) throw TokenRejected("no key ID");
    auto key = KeyFor(header["kid"], now);
    if (!key) throw TokenRejected("signed by an unknown key");
    if (!VerifyRs256(key->rsa.get(), token.substr(0, second), Base64UrlDecode(token.substr(second + 1))))
        throw TokenRejected("the signature does not match");

    Json claims = ParsePart(token.substr(first + 1, second - first - 1), "claims");
    auto text = [&](const char* name) {
        return claims.contains(name) && claims[name].is_string() ? claims[name].get<std::string>() : std::string();
    };
    auto number = [&](const char* name) -> int64_t {
        if (!claims.contains(name) || !claims[name].is_number()) throw TokenRejected(std::string("no ") + name);
        return claims[name].get<int64_t>();
    };
    const auto& issuers = provider_.issuers;
    if (std::find(issuers.begin(), issuers.end(), text("iss")) == issuers.end())
        throw TokenRejected("issued by someone else");
    // "aud" may be one string or an array; in an array one matching entry is enough.
    bool audienceOk = text("aud") == provider_.audience;
    if (claims.contains("aud") && claims["aud"].is_array())
        for (const auto& a : claims["aud"]) audienceOk = audienceOk || a == provider_.audience;
    if (!audienceOk) throw TokenRejected("meant for another client");
    // With the 60 seconds of skew, an expiry of 1000 is accepted up to 1060, and an issue time of
    // 1000 from 940 on.
    if (number("exp") + kClockSkew < now) throw TokenRejected("expired");
    if (number("iat") - kClockSkew > now) throw TokenRejected("issued in the future");
    if (text("sub").empty()) throw TokenRejected("no subject");
    // The flag is accepted as a boolean or as the text "true". Otherwise the address is left empty
    // and the subject alone identifies the user.
    bool verified = claims.contains("email_verified") &&
                    (claims["email_verified"] == true || claims["email_verified"] == "true");
    return IdTokenClaims{text("sub"), verified ? text("email") : std::string()};
}

} // namespace server
