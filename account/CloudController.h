#pragma once
// The game's one gateway to the account and document services: sign-in by
// e-mail, Google or the game-services account, registration, sign-out, and
// one read and one write of the signed-in player's document. Results reach
// the app flow and the front end through six callback lists; every sign-in
// is reported through the authentication service's state change, after the
// player's document has been read.
#include "account/SaveKey.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Task.h"
#include "services/App.h"

#include <optional>
#include <string>

namespace account {

struct LoginInfo {
    std::string Email;
    std::string Password;
    std::string UserToken;
};

class CloudController : public core::Singleton<CloudController> {
public:
    engine::Event<> OnLoginSuccessful;
    engine::Event<> OnBeginProcess;
    engine::Event<const std::string&> OnLoginFailed;
    engine::Event<const std::string&> OnRegisterFailed;
    engine::Event<const std::string&> OnError;
    engine::Event<> OnLogout;

    services::DocumentDatabase* db = nullptr;
    services::App* app = nullptr;
    services::AuthService* auth = nullptr;
    std::optional<services::User> user;
    bool initialized = false;

    // The collection of the players' documents.
    static constexpr const char* kCollection = "user";
    // The setting that holds the identifier the Google sign-in asks its ID
    // token for (issued for the game by Google); without one the Google
    // sign-in is not offered.
    static constexpr const char* kGoogleClientSetting = "google_client_id";

    static constexpr const char* kCannotConnect = "Cannot connect to server. Please check your internet connection.";
    static constexpr const char* kCannotAuthenticate = "Cannot authenticate user! Please check your Internet connection!";
    static constexpr const char* kCannotLogin = "Cannot login to server! Please check your Internet connection!";

    // The progress this device holds for an account (the last read or
    // write), and whether the document database has it yet.
    struct LocalProgress {
        StateMap state;
        bool unsynced = false;
    };
    static std::optional<LocalProgress> LocalCopy(const std::string& userId);

    engine::Task<void> Initialized();
    // After "Cannot connect to server": the same check again (a server that
    // has come back is used), then the first screen as at start.
    engine::Task<void> TryAgain();
    // The server is away: accounts and progress on this computer instead.
    engine::Task<void> PlayOnThisComputer();
    // The data folder cannot be written: a guest whose progress lives in
    // memory for this run only.
    engine::Task<void> PlayForThisSession();
    // Whether this run keeps nothing (PlayForThisSession).
    bool KeepsNothing() const;
    // Whether the Google sign-in and guests can be offered on the sign-in panel.
    bool OffersGoogle() const;
    bool OffersGuests() const;
    engine::Task<void> LoginWithEmail(std::string email, std::string password);
    engine::Task<void> Register(std::string email, std::string password);
    engine::Task<void> LoginWithGoogle();
    void LoginWithGooglePlayGames();
    // A guest who plays at once: an anonymous sign-in, reported like any other.
    engine::Task<void> PlayWithoutAccount();
    // Gives the signed-in guest an address; the progress stays theirs.
    // Refusals come back through OnRegisterFailed.
    engine::Task<void> RegisterGuest(std::string email, std::string password);
    void Logout();
    // The stored sign-in details. The credential store answers over D-Bus,
    // so this waits for it off the main thread.
    engine::Task<LoginInfo> CheckCurrentUser();

    // A read that fails (as opposed to a document that does not exist) gives
    // the progress this device last held for the account, marked unsynced;
    // a write that fails keeps its progress here, unsynced, and is tried
    // again every retry interval (services::AppOptions) until the server
    // takes it.
    engine::Task<std::optional<StateMap>> ReadKeyValueData();
    engine::Task<std::optional<SaveData>> ReadData();
    engine::Task<void> WriteData(StateMap data);
    engine::Task<void> WriteData(SaveData data);

protected:
    void OnDestroy() override;

private:
    engine::Task<void> AuthStateChanged();
    engine::Task<void> SignInWithServerCode(std::string code);
    void OnAuthenticated(services::GameServicesStatus status);
    // The document access of whoever is signed in now.
    services::DocumentDatabase* Database();
    void RememberPassword(std::string password);
    static void KeepLocal(const std::string& userId, const StateMap& state, bool unsynced);
    // Writes the document, merged with the stored one; false (logged) when
    // the database refuses.
    engine::Task<bool> TryWrite(std::string userId, StateMap data);
    // The check and the report of a failure, by what failed.
    engine::Task<void> Reconnect(services::AppOptions options);
    // What failed, for a store on this computer: the folder and the reason.
    static std::string StoreFailureMessage();
    void ApplyLists(const StateMap& document);
    // Adds what the stored document has and the lists in play lack (a save
    // merged with another device's).
    void FollowLists(const StateMap& document);
    void StartSync();
    engine::Task<void> SyncTask();
    bool syncing_ = false;

    int stateHandler_ = 0;
};

} // namespace account
