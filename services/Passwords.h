#pragma once
// The account rules the game and its server share: what an address and a
// password must look like, and how a password is kept (only as an Argon2id
// hash in libsodium's crypto_pwhash_str form).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// The password's hash; the password is wiped either way. Nothing when there
// is not enough memory for the hash.
std::optional<std::string> HashPassword(std::string& password, const PasswordCost& cost);

} // namespace services
