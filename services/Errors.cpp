#include "services/Errors.h"

namespace services {

const char* ErrorName(ErrorCode code) {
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
    }
    return "Unknown";
}

} // namespace services
