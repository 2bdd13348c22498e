/*
 * Keeps the state-change handlers in a shared table and calls them through tasks posted to the
 * engine. Attaching a handler or notifying queues only its number, and the handler is looked up
 * when the task runs. A handler removed in between is therefore skipped, and a table that died
 * with its service is noticed through the weak pointer.
 */
#include "services/Auth.h"

#include "engine/Engine.h"

namespace services {

std::string User::ToText() const { return displayName.empty() ? userId : userId + " (" + displayName + ")"; }

std::string ToText(const std::optional<User>& user) { return user ? user->ToText() : "none"; }

// The sign-in test comes first, so PermissionDenied always means that somebody is signed in.
void CheckOwnDocument(const AuthService& auth, const std::string& id) {
    auto user = auth.CurrentUser();
    if (!user) throw ServiceError(ErrorCode::NotSignedIn, "No player is signed in");
    if (user->userId != id) throw ServiceError(ErrorCode::PermissionDenied, "This document belongs to another player");
}

AuthService::AuthService() : handlers_(std::make_shared<Handlers>()) {}

int AuthService::AddStateChanged(Handler handler) {
    // Numbers only count up and are not reused, so a call still queued for a removed handler
    // cannot reach a newer one.
    int id = handlers_->nextId++;
    handlers_->byId.emplace(id, std::move(handler));
    Deliver(id);
    return id;
}

void AuthService::RemoveStateChanged(int id) { handlers_->byId.erase(id); }

void AuthService::NotifyStateChanged() {
    for (auto& [id, handler] : handlers_->byId) Deliver(id);
}

void AuthService::Deliver(int id) {
    // The service may be gone by the time the frame runs the call.
    std::weak_ptr<Handlers> weak = handlers_;
    engine::Engine::Current().Post([weak, id] {
        auto handlers = weak.lock();
        if (!handlers) return;
        auto it = handlers->byId.find(id);
        if (it == handlers->byId.end()) return;
        Handler call = it->second; // the handler may remove itself
        call();
    });
}

} // namespace services
