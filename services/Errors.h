#pragma once
// What the account and document services raise when they refuse something.
// The code's name is what the player is shown, so it reads as words.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace services {

enum class ErrorCode {
    EmailAlreadyInUse, // registering an address that has an account
    WrongPassword,     // the address is known, the password is not its own
    UserNotFound,      // no account has this address
    InvalidEmail,      // empty or not of the form name@domain
    WeakPassword,      // fewer than kMinimumPasswordLength characters
    NotSignedIn,       // the operation needs a signed-in player
    PermissionDenied,  // another player's document
    NotAvailable,      // a sign-in provider this device does not have
    StoreUnavailable,  // the local store cannot be read or written
    DocumentMismatch,  // a document read as a record has fields of another type
    UnsupportedValue,  // a document field a document cannot hold (an object)
    AlreadyRegistered, // linking an address to a player who has one
    Unreachable,       // the cloud server does not answer
    SessionExpired,    // the sign-in ran out or was ended elsewhere
    TooManyAttempts,   // too many sign-ins or registrations; try again later
    InvalidCredential, // a provider's token the server does not accept
    InvalidRequest,    // a request the server cannot read
    ServerError,       // the server failed to do its part
};

inline constexpr size_t kMinimumPasswordLength = 6;

// "EmailAlreadyInUse", "WrongPassword", ...
const char* ErrorName(ErrorCode code);
// The code of a name ErrorName gives; none for any other text.
std::optional<ErrorCode> ErrorCodeNamed(std::string_view name);

class ServiceError : public std::runtime_error {
public:
    ServiceError(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    ErrorCode Code() const { return code_; }
    const char* Name() const { return ErrorName(code_); }

private:
    ErrorCode code_;
};

} // namespace services
