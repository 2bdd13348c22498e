/*
 * Stands in for sign-in providers the platform lacks: each attempt ends in NotAvailable, as a
 * thrown ServiceError or a posted callback.
 */
#include "services/Providers.h"

#include "engine/Engine.h"

namespace services {

const char* StatusName(GameServicesStatus status) {
    switch (status) {
    case GameServicesStatus::Success: return "Success";
    case GameServicesStatus::Canceled: return "Canceled";
    case GameServicesStatus::InternalError: return "InternalError";
    case GameServicesStatus::NotAvailable: return "NotAvailable";
    }
    return "Unknown";
}

engine::Task<GoogleAccount> UnavailableGoogleSignIn::SignIn() {
    throw ServiceError(ErrorCode::NotAvailable, "Google sign-in is not available on this device");
    // Never reached, but it makes this a coroutine, so the throw happens inside the task's body
    // and not in a plain call.
    co_return GoogleAccount{};
}

void UnavailableGameServices::Authenticate(std::function<void(GameServicesStatus)> done) {
    engine::Engine::Current().Post([done = std::move(done)] {
        if (done) done(GameServicesStatus::NotAvailable);
    });
}

} // namespace services
