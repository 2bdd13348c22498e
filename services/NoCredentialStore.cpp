/*
 * Stores nothing: logs that the password is not kept, returns false.
 */
#include "engine/Log.h"
#include "services/Credentials.h"

namespace services {

bool NoCredentialStore::Store(std::string_view) {
    engine::Log::Info("No secure credential store on this device; the password is not kept");
    return false;
}

} // namespace services
