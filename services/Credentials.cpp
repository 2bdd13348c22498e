/*
 * Keeps one password in the desktop's keyring through libsecret. OpenCredentialStore first probes
 * for a Secret Service and picks the real store or the one that keeps nothing. The store's methods
 * then find the single entry by a fixed schema and attribute, so storing again replaces the
 * earlier password. These calls block until the keyring replies.
 */
#include "services/Credentials.h"

#include "engine/Log.h"

#include <libsecret/secret.h>

#include <algorithm>

namespace services {

namespace {

// The entry is found by these attributes; the label is what a keyring
// manager shows.
SecretSchema MakeSchema() {
    SecretSchema schema{}; // the unnamed attributes and reserved fields stay zero
    schema.name = "org.molarion.Password";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// A local static is initialised once even if several threads arrive together, and its address
// stays valid for libsecret's calls.
const SecretSchema* Schema() {
    static const SecretSchema schema = MakeSchema();
    return &schema;
}

constexpr const char* kApplication = "molarion";

// Takes ownership of the error and frees it, so call it once per error and do not use the pointer
// afterwards. Null is allowed.
std::string Reason(GError* error) {
    std::string text = error && error->message ? error->message : "no reason given";
    if (error) g_error_free(error);
    return text;
}

class SecretServiceStore : public CredentialStore {
public:
    bool Keeps() const override { return true; }

    bool Store(std::string_view secret) override {
        // libsecret needs a terminated C string, which a string_view does not promise.
        std::string copy(secret);
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Molarion sign-in password",
                                                 copy.c_str(), nullptr, &error, "application", kApplication, nullptr);
        std::fill(copy.begin(), copy.end(), '\0');
        if (!ok) engine::Log::Warning("The keyring did not keep the password: " + Reason(error));
        return ok;
    }

    std::optional<std::string> Load() override {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "application", kApplication, nullptr);
        // A null result alone can also mean that no password is stored, so the error is what tells
        // a failure from an empty keyring.
        if (error) {
            engine::Log::Warning("The keyring cannot be read: " + Reason(error));
            return std::nullopt;
        }
        if (!found) return std::nullopt;
        std::string secret(found);
        secret_password_free(found);
        return secret;
    }

    bool Remove() override {
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), nullptr, &error, "application", kApplication, nullptr);
        // The call's own result is false when nothing matched. Going by the error instead makes
        // removing an absent password a success.
        if (error) {
            engine::Log::Warning("The keyring did not forget the password: " + Reason(error));
            return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<CredentialStore> OpenCredentialStore() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        engine::Log::Info("No Secret Service answered (" + Reason(error) + "); passwords will not be kept");
        return std::make_unique<NoCredentialStore>();
    }
    // The service was fetched only to see whether one answers; the reference is given back, as the
    // store's password calls take no service object.
    g_object_unref(service);
    return std::make_unique<SecretServiceStore>();
}

} // namespace services
