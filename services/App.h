#pragma once
// The services' default application: the prerequisite check that makes them
// usable, and the handles of the authentication service, the document
// database, the credential store and the sign-in providers. The embedded
// defaults need no server: one SQLite file in the player's data folder.
#include "services/Auth.h"
#include "services/Classes.h"
#include "services/Credentials.h"
#include "services/Documents.h"
#include "services/LocalAuth.h"
#include "services/LocalStore.h"
#include "services/Providers.h"
#include "services/Remote.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace services {

enum class DependencyStatus { Available, Unavailable };
const char* ToString(DependencyStatus status);

struct AppOptions {
    std::filesystem::path storePath; // empty: LocalStore::DefaultPath()
    PasswordCost passwordCost = PasswordCost::Interactive();
    bool useSecretService = true; // false: the password is never kept
    // A molarion-cloud server keeps the accounts and documents instead of the
    // embedded store. Empty: the "cloud_server" setting (the player's, else
    // $MOLARION_CLOUD_SERVER, else the machine's settings file), and when
    // that is empty too, the embedded store.
    std::string serverUrl;
    std::chrono::milliseconds serverTimeout{10000};
    // How long progress the server did not take waits before it is written
    // again (game time).
    std::chrono::milliseconds retryInterval{15000};
    // A private server's certificate authority. Empty: the "serverCaFile"
    // setting, found the same way ($MOLARION_SERVER_CA_FILE).
    std::filesystem::path serverCaFile;
    // The embedded store even when a cloud server is set (the player chose to
    // play on this computer while the server is away).
    bool embeddedOnly = false;
    // The embedded store in memory: for a run whose data folder cannot be
    // written; nothing is kept after it.
    bool inMemory = false;
};

// The settings that name the cloud server and its certificate authority, and
// the environment variables that give their defaults.
inline constexpr const char* kCloudServerSetting = "cloud_server";
inline constexpr const char* kCloudServerVariable = "MOLARION_CLOUD_SERVER";
inline constexpr const char* kServerCaFileSetting = "serverCaFile";
inline constexpr const char* kServerCaFileVariable = "MOLARION_SERVER_CA_FILE";

class App {
public:
    // The options later checks use when given none; for this run of the game.
    static void Configure(AppOptions options);
    static AppOptions Configured();
    // A store on this computer that the last check could not open: its
    // folder and SQLite's reason; an empty folder when none failed.
    struct StoreFailure {
        std::filesystem::path folder;
        std::string reason;
    };
    static StoreFailure LastStoreFailure();
    // Whether a check made now would use a cloud server.
    static bool ServerConfigured();
    // The cloud server the application in use talks to; empty when it keeps
    // everything on this computer (or no check has succeeded yet).
    static std::string ServerInUse();

    // The services initialiser awaited at start-up: the same opening as the
    // check below, but a failure is raised (ServiceError StoreUnavailable).
    static engine::Task<void> Initialize();

    // Opens the store and looks for a credential store, off the main thread.
    // Available unless the store cannot be opened (a corrupt one is moved
    // aside and a new one started); then DefaultInstance() is set for this
    // run of the game and later checks answer Available at once. A failed
    // check may be tried again.
    static engine::Task<DependencyStatus> CheckAndFixDependencies();
    static engine::Task<DependencyStatus> CheckAndFixDependencies(AppOptions options);
    // The application after an Available check; null before.
    static App* DefaultInstance();

    AuthService& Auth() { return *auth_; }
    DocumentDatabase& Database() { return *database_; }
    CredentialStore& Credentials() { return *credentials_; }
    GoogleSignIn& Google() { return *google_; }
    GameServicesSignIn& GameServices() { return *gameServices_; }
    // A player's classes, kept by a cloud server only: null on this computer's store.
    ClassService* Classes() { return classes_.get(); }
    const std::filesystem::path& StorePath() const { return storePath_; }

    App(std::shared_ptr<LocalStore> store, std::unique_ptr<CredentialStore> credentials, const AppOptions& options);
    // Accounts and documents on a cloud server.
    App(std::shared_ptr<RemoteConnection> server, std::filesystem::path storePath,
        std::unique_ptr<CredentialStore> credentials);
    bool UsesServer() const { return server_ != nullptr; }
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

private:
    static engine::Task<DependencyStatus> ConnectToServer(AppOptions options, std::filesystem::path storePath);

    std::shared_ptr<LocalStore> store_;
    std::shared_ptr<RemoteConnection> server_;
    std::string serverUrl_; // the server's address, with server_
    std::filesystem::path storePath_;
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<DocumentDatabase> database_;
    std::unique_ptr<CredentialStore> credentials_;
    std::unique_ptr<GoogleSignIn> google_;
    std::unique_ptr<GameServicesSignIn> gameServices_;
    std::unique_ptr<ClassService> classes_;
};

// Whether the game runs as a web page: then what it keeps on the device is
// kept in the browser's storage.
bool RunsInBrowser();

} // namespace services
