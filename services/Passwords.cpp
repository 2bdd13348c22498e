/*
 * Cleans and checks e-mail addresses, enforces a minimum password length and turns a password into
 * a storable hash. A bad address or short password is thrown as a ServiceError, while a hash that
 * cannot be made comes back as an empty optional.
 */
#include "services/Passwords.h"

#include "services/Errors.h"

#include <sodium.h>

namespace services {

namespace {

// Counts characters rather than bytes: "é" is the two bytes C3 A9, and the second is a
// continuation byte, so it counts as one.
size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count; // every UTF-8 sequence has one lead byte
    return count;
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
        // Trimming touched the ends alone, so inner blanks and control characters are refused
        // here.
        for (char c : out)
            if (isSpace(c) || static_cast<unsigned char>(c) < 0x20) ok = false;
    }
    if (!ok) throw ServiceError(ErrorCode::InvalidEmail, "The e-mail address is not valid");
    return out;
}

void CheckPasswordStrength(std::string_view password) {
    if (CharacterCount(password) < kMinimumPasswordLength)
        throw ServiceError(ErrorCode::WeakPassword,
                           "The password must have at least " + std::to_string(kMinimumPasswordLength) + " characters");
}

std::optional<std::string> HashPassword(std::string& password, const PasswordCost& cost) {
    char out[crypto_pwhash_STRBYTES];
    int rc = crypto_pwhash_str(out, password.data(), password.size(), cost.opsLimit, cost.memLimit);
    // Done before the result is looked at, so a failed hash wipes the password too.
    sodium_memzero(password.data(), password.size());
    if (rc != 0) return std::nullopt;
    return std::string(out);
}

} // namespace services
