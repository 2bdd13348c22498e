/*
 * Signs players in and out and keeps their progress both on this device and in the database. The
 * sign-in methods first await Initialized, apart from the Play Games one, which needs the services
 * to be up already. They raise events for failures, while success arrives through
 * AuthStateChanged, which updates the user, loads the progress and then raises OnLoginSuccessful.
 * A save goes to the device first, marked unsynced, and then to the database; when that write
 * fails, a single background loop repeats it. The user can change during any wait, so the save and
 * load tasks copy the id they work for.
 */
#include "account/CloudController.h"

#include "account/GameManager.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"

#include "ui/LanguageElement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace account {

namespace {

constexpr const char* kEmailKey = "email";
constexpr const char* kTokenKey = "token";

} // namespace

void CloudController::OnDestroy() {
    // A handler of 0 means none was registered. It is removed before the base class tears the
    // singleton down, so no further report is delivered to it.
    if (auth && stateHandler_) auth->RemoveStateChanged(stateHandler_);
    stateHandler_ = 0;
    Singleton::OnDestroy();
}

// May be awaited any number of times: once it has succeeded it returns at once. After a failure
// auth is still null, which is what the sign-in methods test, and the next call runs the check
// again.
engine::Task<void> CloudController::Initialized() {
    engine::Log::Info("initialize requested");
    if (initialized) co_return;
    services::DependencyStatus status = co_await services::App::CheckAndFixDependencies();
    if (status != services::DependencyStatus::Available) {
        initialized = false;
        // The server away is the message every player knows; a store on
        // this computer that cannot be opened says which and why.
        OnError.Raise(services::App::ServerConfigured() || services::App::LastStoreFailure().folder.empty()
                          ? std::string(kCannotConnect)
                          : StoreFailureMessage());
        co_return;
    }
    // A check that ran beside this one has set everything up already.
    if (initialized) co_return;
    engine::Log::Info("services are available");
    app = services::App::DefaultInstance();
    auth = &app->Auth();
    // The handler holds a Ref instead of a bare this, so a report that comes after the controller
    // is gone does nothing.
    engine::Ref<CloudController> self(this);
    stateHandler_ = auth->AddStateChanged([self] {
        if (auto* c = self.Get()) engine::StartTask(c->AuthStateChanged(), c);
    });
    app->Google().Configure(engine::Engine::Current().Settings().GetString(kGoogleClientSetting));
    // Set last, after the handler and the Google settings are in place, because a true value makes
    // later calls skip all of this.
    initialized = true;
}

std::string CloudController::StoreFailureMessage() {
    const services::App::StoreFailure failure = services::App::LastStoreFailure();
    std::string folder = failure.folder.string();
    const char* home = std::getenv("HOME");
    // Shortens a folder below the home folder: with HOME as /home/player, /home/player/saves
    // becomes ~/saves. The home folder itself is left written out in full.
    if (home && *home && folder.rfind(home, 0) == 0 && folder.size() > std::strlen(home))
        folder = "~" + folder.substr(std::strlen(home));
    return ui::LocalText("front_store_failed", "Your progress cannot be kept in this folder:") + "\r\n" + folder +
           "\r\n(" + failure.reason + ")";
}

engine::Task<void> CloudController::TryAgain() { co_await Reconnect(services::App::Configured()); }

// Changes one option in a copy of the current ones, so the other settings carry over to the new
// attempt.
engine::Task<void> CloudController::PlayOnThisComputer() {
    services::AppOptions options = services::App::Configured();
    options.embeddedOnly = true;
    co_await Reconnect(std::move(options));
}

engine::Task<void> CloudController::PlayForThisSession() {
    services::AppOptions options = services::App::Configured();
    options.inMemory = true;
    co_await Reconnect(std::move(options));
    // Goes on to the guest sign-in only when the services came up; otherwise Initialized has
    // already raised OnError.
    if (initialized) co_await PlayWithoutAccount();
}

engine::Task<void> CloudController::Reconnect(services::AppOptions options) {
    OnBeginProcess.Raise();
    // The options must be in place before Initialized runs, as its check of the services comes
    // next.
    services::App::Configure(std::move(options));
    co_await Initialized();
    // Usable now: the state report that follows brings the first screen
    // (the sign-in, or the choice of mode for a remembered player).
}

// Needs app as well: before the services exist, the in-memory option alone does not count.
bool CloudController::KeepsNothing() const { return services::App::Configured().inMemory && app; }

bool CloudController::OffersGoogle() const { return app && app->Google().Available(); }

// Also true before the services are up, when it is not yet known whether a server is used.
bool CloudController::OffersGuests() const { return !app || !app->UsesServer(); }

// Compares the reported user with the one held and acts on the difference. A repeated report of
// the same user changes nothing, though OnLogout is still raised when nobody is signed in.
engine::Task<void> CloudController::AuthStateChanged() {
    std::optional<services::User> current = auth ? auth->CurrentUser() : std::nullopt;
    engine::Log::Info("Auth_StateChanged");
    engine::Log::Info(services::ToText(user));
    engine::Log::Info(services::ToText(current));
    if (current != user) {
        const bool signedIn = current.has_value();
        // A guest who registered an address is the same player: the progress
        // in play is theirs, so nothing is read again.
        const bool samePlayer = signedIn && user && user->userId == current->userId;
        if (!signedIn && user) {
            engine::Log::Info("Signed out " + user->userId);
            // Raised while user still holds the player who is leaving, so a subscriber can read
            // who it was.
            OnLogout.Raise();
        }
        user = current;
        if (samePlayer) {
            OnLoginSuccessful.Raise();
        } else if (signedIn) {
            engine::Log::Info("Signed in " + user->userId);
            // Another player: nothing of the last one's lists may stay (a
            // new account with no document starts from nothing).
            if (auto* gm = GameManager::Instance()) {
                gm->passes.clear();
                gm->opened.clear();
            }
            db = &app->Database();
            // Awaited before OnLoginSuccessful, so subscribers find this player's lists already
            // filled when there was progress to read.
            co_await ReadKeyValueData();
            OnLoginSuccessful.Raise();
        }
    }
    // After a sign-out this comes in addition to the event above, so subscribers must accept it
    // twice in a row. The service is asked again because the player may have signed out while the
    // progress was being read.
    if (!user || !(auth && auth->CurrentUser())) OnLogout.Raise();
}

// Raises OnLoginFailed with an error's name when refused, and no event of its own on success: the
// state handler reports that. The address and password are remembered only after the sign-in went
// through.
engine::Task<void> CloudController::LoginWithEmail(std::string email, std::string password) {
    OnBeginProcess.Raise();
    engine::Log::Info("login with " + email);
    co_await Initialized();
    if (!auth) co_return; // the services cannot be used; OnError said so
    std::optional<services::User> signedIn;
    std::optional<std::string> refused;
    try {
        signedIn = co_await auth->SignInWithEmail(email, password);
    } catch (const services::ServiceError& e) {
        refused = e.Name();
    } catch (const std::exception& e) {
        // Anything else (an answer the game cannot read) still ends in a
        // message; what it was stays in the log.
        engine::Log::Error(e.what());
        refused = services::ErrorName(services::ErrorCode::ServerError);
    }
    // Raised outside the try, so an exception from a subscriber is not taken for a failed sign-in.
    if (refused) {
        OnLoginFailed.Raise(*refused);
        co_return;
    }
    if (!signedIn) {
        OnLoginFailed.Raise(std::string("Failure"));
        co_return;
    }
    engine::Log::Info("login successfully");
    engine::Engine::Current().Settings().SetString(kEmailKey, email);
    RememberPassword(std::move(password));
}

void CloudController::RememberPassword(std::string password) {
    if (!app) return;
    services::CredentialStore* store = &app->Credentials();
    // The password is moved into background work that holds a bare pointer to the store, so the
    // store must outlive that work.
    engine::PostToBackground([store, password = std::move(password)] { store->Store(password); });
}

engine::Task<void> CloudController::Register(std::string email, std::string password) {
    OnBeginProcess.Raise();
    co_await Initialized();
    if (!auth) co_return;
    std::optional<std::string> refused;
    try {
        co_await auth->CreateUserWithEmail(email, password);
        // Signs in with the new account, which also remembers the address and password. A refused
        // sign-in is handled there and comes out as OnLoginFailed; OnRegisterFailed is for the
        // account that could not be created.
        co_await LoginWithEmail(email, password);
    } catch (const services::ServiceError& e) {
        refused = e.Name();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        refused = services::ErrorName(services::ErrorCode::ServerError);
    }
    if (refused) OnRegisterFailed.Raise(*refused);
}

// Two steps: Google's sign-in yields an id token, and that token is the credential for the game's
// own sign-in. Failure in either ends in one OnLoginFailed with the exception's text, and no
// address or password is stored.
engine::Task<void> CloudController::LoginWithGoogle() {
    OnBeginProcess.Raise();
    co_await Initialized();
    if (!auth) co_return;
    std::optional<std::string> failure;
    try {
        services::GoogleAccount account = co_await app->Google().SignIn();
        services::Credential credential{services::Credential::Provider::Google, account.idToken};
        co_await auth->SignInWithCredential(std::move(credential));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        engine::Log::Error(*failure);
        OnLoginFailed.Raise(*failure);
    }
}

// First of three steps: authenticate, ask for a server code in OnAuthenticated, then sign in with
// it in SignInWithServerCode. It does not await Initialized, so without app it fails at once.
void CloudController::LoginWithGooglePlayGames() {
    OnBeginProcess.Raise();
    if (!app) {
        engine::Log::Error("the services are not initialised");
        OnLoginFailed.Raise(std::string(kCannotConnect));
        return;
    }
    try {
        app->GameServices().Activate();
        engine::Log::Info("begin login with play games");
        engine::Ref<CloudController> self(this);
        app->GameServices().Authenticate([self](services::GameServicesStatus status) {
            if (auto* c = self.Get()) c->OnAuthenticated(status);
        });
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        OnLoginFailed.Raise(std::string(e.what()));
    }
}

void CloudController::OnAuthenticated(services::GameServicesStatus status) {
    engine::Log::Info(std::string("authenticate: ") + services::StatusName(status));
    if (status != services::GameServicesStatus::Success) {
        engine::Log::Info("authenticate failed");
        OnLoginFailed.Raise(std::string(kCannotAuthenticate));
        return;
    }
    // The code arrives in a callback, where the controller may be gone; the Ref is checked before
    // the last step starts.
    engine::Ref<CloudController> self(this);
    app->GameServices().RequestServerSideAccess(false, [self](std::string code) {
        if (auto* c = self.Get()) engine::StartTask(c->SignInWithServerCode(std::move(code)), c);
    });
}

// A ServiceError from the sign-in, or an answer without a user, ends in the log. Any other
// exception reaches the outer catch and raises OnLoginFailed.
engine::Task<void> CloudController::SignInWithServerCode(std::string code) {
    engine::Log::Info("begin login: "); // the code itself stays out of the log
    std::optional<std::string> failure;
    try {
        services::Credential credential{services::Credential::Provider::GameServices, std::move(code)};
        std::optional<services::User> signedIn;
        std::optional<std::string> refused;
        try {
            signedIn = co_await auth->SignInWithCredential(std::move(credential));
        } catch (const services::ServiceError& e) {
            refused = e.what();
        }
        // The completion step: reports, raises nothing.
        if (refused) engine::Log::Error("SignInWithCredentialAsync encountered an error: " + *refused);
        else if (!signedIn) engine::Log::Error("SignInWithCredentialAsync was canceled.");
        else
            engine::Log::Info("User signed in successfully: " + signedIn->displayName + " (" + signedIn->userId + ")");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        engine::Log::Error("Login failed");
        engine::Log::Error(*failure);
        OnLoginFailed.Raise(std::string(kCannotLogin));
    }
}

engine::Task<void> CloudController::PlayWithoutAccount() {
    OnBeginProcess.Raise();
    engine::Log::Info("play without an account");
    co_await Initialized();
    if (!auth) co_return;
    std::optional<std::string> refused;
    try {
        // The new guest is picked up by AuthStateChanged like any other player. There is no
        // address or password to remember.
        co_await auth->SignInAnonymously();
    } catch (const services::ServiceError& e) {
        refused = e.Name();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        refused = services::ErrorName(services::ErrorCode::ServerError);
    }
    if (refused) OnLoginFailed.Raise(*refused);
}

engine::Task<void> CloudController::RegisterGuest(std::string email, std::string password) {
    OnBeginProcess.Raise();
    engine::Log::Info("register the guest as " + email);
    co_await Initialized();
    if (!auth) co_return;
    std::optional<std::string> refused;
    try {
        // Links the address to the guest already signed in instead of creating another account.
        // While the id stays the same, AuthStateChanged skips clearing and reading the lists.
        co_await auth->LinkWithEmail(email, password);
    } catch (const services::ServiceError& e) {
        refused = e.Name();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        refused = services::ErrorName(services::ErrorCode::ServerError);
    }
    if (refused) {
        OnRegisterFailed.Raise(*refused);
        co_return;
    }
    engine::Engine::Current().Settings().SetString(kEmailKey, email);
    RememberPassword(std::move(password));
}

// Does not touch user itself: the sign-out is reported to AuthStateChanged, which raises OnLogout
// and clears it. The progress kept on this device stays, so unsynced saves can still be written
// when that player returns.
void CloudController::Logout() {
    engine::Log::Info("logout");
    // Each step on its own: one failing does not keep the others from running.
    try {
        if (app) app->Google().SignOut();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
    try {
        if (app) app->Auth().SignOut();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
    try {
        engine::SettingsStore& settings = engine::Engine::Current().Settings();
        settings.DeleteKey(kTokenKey);
        settings.DeleteKey(kEmailKey);
        if (app) {
            services::CredentialStore* store = &app->Credentials();
            engine::PostToBackground([store] { store->Remove(); });
        }
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

engine::Task<LoginInfo> CloudController::CheckCurrentUser() {
    LoginInfo info;
    engine::SettingsStore& settings = engine::Engine::Current().Settings();
    info.Email = settings.GetString(kEmailKey);
    info.UserToken = settings.GetString(kTokenKey);
    if (app) {
        services::CredentialStore* store = &app->Credentials();
        std::function<std::optional<std::string>()> load = [store] { return store->Load(); };
        // The stored password is loaded in the background while this task waits. A store that has
        // none gives an empty password.
        std::optional<std::string> password = co_await engine::RunInBackground<std::optional<std::string>>(load);
        info.Password = password.value_or("");
    }
    co_return info;
}

services::DocumentDatabase* CloudController::Database() {
    // Fetched on first use, and null until the services are up, so callers test the result.
    if (!db && app) db = &app->Database();
    return db;
}

namespace {

std::string LocalKey(const std::string& userId) { return "progress." + userId; }
// The id is part of both keys, so players sharing a device keep separate copies: u1 has
// progress.u1 and progress.u1.unsynced.
std::string UnsyncedKey(const std::string& userId) { return "progress." + userId + ".unsynced"; }

} // namespace

// A copy that cannot be decoded is treated like a missing one, so callers have one empty case to
// handle.
std::optional<CloudController::LocalProgress> CloudController::LocalCopy(const std::string& userId) {
    engine::SettingsStore& settings = engine::Engine::Current().Settings();
    if (!settings.HasKey(LocalKey(userId))) return std::nullopt;
    try {
        return LocalProgress{services::DecodeDocument(settings.GetString(LocalKey(userId))),
                             settings.GetInt(UnsyncedKey(userId)) != 0};
    } catch (const services::ServiceError& e) {
        engine::Log::Warning(std::string("The progress kept on this device cannot be read: ") + e.what());
        return std::nullopt;
    }
}

void CloudController::KeepLocal(const std::string& userId, const StateMap& state, bool unsynced) {
    engine::SettingsStore& settings = engine::Engine::Current().Settings();
    try {
        // Encoding happens before anything is stored: if it throws, the earlier copy and its flag
        // both stay, still matching each other.
        settings.SetString(LocalKey(userId), services::EncodeDocument(state));
        settings.SetInt(UnsyncedKey(userId), unsynced ? 1 : 0);
    } catch (const services::ServiceError& e) {
        engine::Log::Warning(std::string("The progress cannot be kept on this device: ") + e.what());
    }
}

// Replaces the lists in play with the document's. A key the document lacks leaves its list as it
// is, which is why AuthStateChanged empties both for a new player.
void CloudController::ApplyLists(const StateMap& document) {
    if (auto* gm = GameManager::Instance()) {
        if (auto it = document.find(SaveKey::Passed); it != document.end())
            gm->passes = core::Utils::ObjectToListInt(it->second);
        if (auto it = document.find(SaveKey::Opened); it != document.end())
            gm->opened = core::Utils::ObjectToListInt(it->second);
    }
}

// Adds and does not remove, unlike ApplyLists, so items gained while a write was under way stay.
// With 1, 2 in play and 2, 5 stored, the list becomes 1, 2, 5.
void CloudController::FollowLists(const StateMap& document) {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    for (auto [key, list] : {std::pair{SaveKey::Passed, &gm->passes}, std::pair{SaveKey::Opened, &gm->opened}}) {
        auto it = document.find(key);
        if (it == document.end()) continue;
        for (int32_t item : core::Utils::ObjectToListInt(it->second))
            if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
    }
}

engine::Task<bool> CloudController::TryWrite(std::string userId, StateMap data) {
    std::optional<std::string> failure;
    StateMap stored;
    try {
        // Returns the document after merging, which can hold more than was sent; that fuller one
        // is what gets kept below.
        stored = co_await Database()->WriteMerged(kCollection, userId, data);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        engine::Log::Error(*failure);
        co_return false;
    }
    // A later save may have been kept meanwhile; only this one is now synced.
    auto local = LocalCopy(userId);
    // If save B was kept while A was being written, the copy no longer equals A and stays marked
    // unsynced. Replacing it here would lose B.
    if (local && local->state == data) KeepLocal(userId, stored, false);
    // What another device or copy saved meanwhile is the player's too.
    if (user && user->userId == userId) FollowLists(stored);
    engine::Log::Info("Write data completed");
    co_return true;
}

void CloudController::StartSync() {
    // One loop at a time is enough, as it reads the newest copy on each round. The flag is cleared
    // when the loop ends, so a later failure can start it again.
    if (syncing_) return;
    syncing_ = true;
    engine::StartTask(SyncTask(), this);
}

engine::Task<void> CloudController::SyncTask() {
    for (;;) {
        // Waits before the first attempt too, because the loop is started right after a write or
        // read has failed.
        co_await engine::Delay{static_cast<double>(services::App::Configured().retryInterval.count())};
        std::optional<LocalProgress> local;
        // Looked up anew on each round: the player may have changed or signed out, and a later
        // save may have replaced the copy or already synced it.
        if (user && Database()) local = LocalCopy(user->userId);
        if (!local || !local->unsynced) break;
        engine::Log::Info("writing the progress kept on this device");
        if (co_await TryWrite(user->userId, local->state)) break;
    }
    syncing_ = false;
}

// Settles which progress to play with. If the server fails, the device's copy is used and queued
// for writing; if that copy is unsynced, it is written first and the merged document read back;
// otherwise the server's document is taken. None is returned when neither side has anything to
// offer.
engine::Task<std::optional<StateMap>> CloudController::ReadKeyValueData() {
    if (!user || !Database()) {
        engine::Log::Error("user is null");
        co_return std::nullopt;
    }
    std::string userId = user->userId;
    std::optional<StateMap> document;
    std::optional<std::string> failure;
    try {
        document = co_await Database()->Read(kCollection, userId);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Read after the server's answer, so a save made during the wait is seen.
    std::optional<LocalProgress> local = LocalCopy(userId);
    if (failure) {
        engine::Log::Error(*failure);
        // Not knowing the document is not an empty one: play on with what
        // this device last had, and write it once the server answers.
        if (!local) co_return std::nullopt;
        // Marked unsynced even if it was not, because the sync loop stops at once on a copy
        // without the mark.
        KeepLocal(userId, local->state, true);
        ApplyLists(local->state);
        StartSync();
        co_return local->state;
    }
    if (local && local->unsynced) {
        // Progress made while the server was away goes in now (the server
        // merges it with what other devices saved meanwhile).
        if (!co_await TryWrite(userId, local->state)) {
            StartSync();
            ApplyLists(local->state);
            co_return local->state;
        }
        try {
            // The first read came before the write, so the merged result has to be fetched again.
            document = co_await Database()->Read(kCollection, userId);
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
            document = local->state;
        }
    }
    // The server has no document for this player and no unsynced copy was waiting. The lists stay
    // as they are.
    if (!document) co_return std::nullopt;
    KeepLocal(userId, *document, false);
    ApplyLists(*document);
    co_return document;
}

// Reads the typed record and logs its level and opened list. Unlike ReadKeyValueData, it leaves
// the device's copy and the lists in play alone.
engine::Task<std::optional<SaveData>> CloudController::ReadData() {
    if (!user || !Database()) {
        engine::Log::Error("user is null");
        co_return std::nullopt;
    }
    std::optional<SaveData> record;
    std::optional<std::string> failure;
    try {
        record = co_await Database()->ReadAs<SaveData>(kCollection, user->userId);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        engine::Log::Error(*failure);
        co_return std::nullopt;
    }
    if (!record) co_return std::nullopt;
    std::string opened = record->Opened ? engine::Value::FromList(*record->Opened).ToText() : "";
    engine::Log::Info("level: " + std::to_string(record->Level) + ", opened: " + opened);
    co_return record;
}

engine::Task<void> CloudController::WriteData(StateMap data) {
    if (!user || !Database()) {
        engine::Log::Error("user is null");
        co_return;
    }
    std::string userId = user->userId;
    // Kept before the write starts, so if the game closes before the database answers, the next
    // ReadKeyValueData finds the save and sends it.
    KeepLocal(userId, data, true); // until the database has it
    if (!co_await TryWrite(userId, std::move(data))) StartSync();
}

engine::Task<void> CloudController::WriteData(SaveData data) {
    SaveData copy(data);
    // Goes through the same path as the other overload, so a typed record gets the device copy and
    // the retries too.
    co_await WriteData(copy.ToDocument());
}

} // namespace account
