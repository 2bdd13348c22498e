#pragma once
// The authentication service: accounts by e-mail and password, guests, the
// current user, sign-out and the state-change notification. The game talks
// to this interface only; the embedded default is LocalAuthService.
#include "engine/Task.h"
#include "services/Errors.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace services {

struct User {
    std::string userId;
    std::string displayName;
    std::string email;        // empty for a guest
    bool isAnonymous = false; // a guest: plays at once, may register an address later

    // "<user ID> (<display name>)", or "<user ID>" without a name.
    std::string ToText() const;
    friend bool operator==(const User&, const User&) = default;
};

// The text form of a current user as the log shows it: "none" when absent.
std::string ToText(const std::optional<User>& user);

class AuthService;
// Throws NotSignedIn or PermissionDenied unless document `id` is the
// signed-in player's own.
void CheckOwnDocument(const AuthService& auth, const std::string& id);

// A sign-in proof from another provider: a Google ID token or a
// game-services server auth code. Never logged.
struct Credential {
    enum class Provider { Google, GameServices };
    Provider provider;
    std::string token;
};

class AuthService {
public:
    using Handler = std::function<void()>;

    AuthService();
    virtual ~AuthService() = default;
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    // The signed-in player, or none.
    virtual std::optional<User> CurrentUser() const = 0;

    // Errors arrive as ServiceError: InvalidEmail, UserNotFound, WrongPassword.
    virtual engine::Task<std::optional<User>> SignInWithEmail(std::string email, std::string password) = 0;
    // Creates the account and signs it in: InvalidEmail, WeakPassword, EmailAlreadyInUse.
    virtual engine::Task<User> CreateUserWithEmail(std::string email, std::string password) = 0;
    // A guest; the signed-in guest when there is one already.
    virtual engine::Task<User> SignInAnonymously() = 0;
    // Gives the signed-in guest an address and password. The user ID, and so
    // the player's documents, stay the same. NotSignedIn, AlreadyRegistered,
    // InvalidEmail, WeakPassword, EmailAlreadyInUse.
    virtual engine::Task<User> LinkWithEmail(std::string email, std::string password) = 0;
    virtual engine::Task<std::optional<User>> SignInWithCredential(Credential credential) = 0;
    virtual void SignOut() = 0;

    // State-change notification: the handler is called once soon after it is
    // attached and again after every sign-in, sign-out or change of the
    // signed-in user. Calls come on the main thread in the task phase of a
    // later frame, never inside the call that changed the state, and never
    // after RemoveStateChanged.
    int AddStateChanged(Handler handler);
    void RemoveStateChanged(int id);

protected:
    // Queues one call of every attached handler.
    void NotifyStateChanged();

private:
    struct Handlers {
        std::map<int, Handler> byId;
        int nextId = 1;
    };
    void Deliver(int id);
    std::shared_ptr<Handlers> handlers_;
};

} // namespace services
