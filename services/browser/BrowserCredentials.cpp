// The browser's credential store: a page has no keyring to reach, so no
// password is kept; the browser keeps the player's session instead.
#include "engine/Log.h"
#include "services/Credentials.h"

namespace services {

std::unique_ptr<CredentialStore> OpenCredentialStore() {
    engine::Log::Info("The browser has no keyring; passwords will not be kept");
    return std::make_unique<NoCredentialStore>();
}

} // namespace services
