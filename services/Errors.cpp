/*
 * Translates error codes to names and back, with the switch as the single table, so both
 * directions agree.
 */
#include "services/Errors.h"

namespace services {

const char* ErrorName(ErrorCode code) {
    // There is no default case, so a compiler that checks switches over enums can point out a code
    // without a name.
    switch (code) {
    case ErrorCode::EmailAlreadyInUse: return "EmailAlreadyInUse";
    case ErrorCode::WrongPassword: return "WrongPassword";
    case ErrorCode::UserNotFound: return "UserNotFound";
    case ErrorCode::InvalidEmail: return "InvalidEmail";
    case ErrorCode::WeakPassword: return "WeakPassword";
    case ErrorCode::NotSignedIn: return "NotSignedIn";
    case ErrorCode::PermissionDenied: return "PermissionDenied";
    case ErrorCode::NotAvailable: return "NotAvailable";
    case ErrorCode::StoreUnavailable: return "StoreUnavailable";
    case ErrorCode::DocumentMismatch: return "DocumentMismatch";
    case ErrorCode::UnsupportedValue: return "UnsupportedValue";
    case ErrorCode::AlreadyRegistered: return "AlreadyRegistered";
    case ErrorCode::Unreachable: return "Unreachable";
    case ErrorCode::SessionExpired: return "SessionExpired";
    case ErrorCode::TooManyAttempts: return "TooManyAttempts";
    case ErrorCode::InvalidCredential: return "InvalidCredential";
    case ErrorCode::InvalidRequest: return "InvalidRequest";
    case ErrorCode::ServerError: return "ServerError";
    }
    // Reached for a number that matches none of the cases, such as one cast from an integer.
    return "Unknown";
}

std::optional<ErrorCode> ErrorCodeNamed(std::string_view name) {
    // Tries the codes from 0 up to ServerError, so a code with a higher value would not be found.
    // The comparison is exact: "NotSignedIn" matches, "notsignedin" gives none.
    for (int i = 0; i <= static_cast<int>(ErrorCode::ServerError); ++i)
        if (name == ErrorName(static_cast<ErrorCode>(i))) return static_cast<ErrorCode>(i);
    return std::nullopt;
}

} // namespace services
