/*
 * Chooses where a player's accounts and documents are kept, and builds the App that hands out the
 * matching services. A check settles the options, then either connects to a cloud server or opens
 * the embedded store, awaiting the slow work in the background. The finished App goes into
 * defaultApp, which is looked at when a check starts and again after its last wait, so overlapping
 * checks end up sharing one App. A failed check leaves defaultApp empty, so another can be tried
 * with other options.
 */
#include "services/App.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/SystemSettings.h"
#include "services/LocalDocuments.h"
#ifndef MOLARION_BROWSER
#include "services/GoogleOidc.h"
#endif

namespace services {

namespace fs = std::filesystem;

namespace {

engine::PerEngine<std::shared_ptr<App>> defaultApp;
engine::PerEngine<AppOptions> configured;
engine::PerEngine<App::StoreFailure> lastStoreFailure;

// The server and its certificate authority the options come to, each the
// options' own, else the player's setting, else $MOLARION_CLOUD_SERVER (or
// $MOLARION_SERVER_CA_FILE), else the machine's settings file, read once.
AppOptions ResolveServer(AppOptions options) {
    // An empty serverUrl is what sends CheckAndFixDependencies to the embedded store, so these two
    // flags override even an address given in the options.
    if (options.embeddedOnly || options.inMemory) {
        options.serverUrl.clear();
        return options;
    }
    // With both values given there is nothing to look up, so the machine's settings are not
    // loaded.
    if (!options.serverUrl.empty() && !options.serverCaFile.empty()) return options;
    const auto machine = engine::SystemSettings::Load();
    const auto& player = engine::Engine::Current().Settings();
    // The two values are filled independently: an address given without a certificate authority
    // keeps the address and looks up the authority alone.
    if (options.serverUrl.empty())
        options.serverUrl = machine.Resolve(player, kCloudServerSetting, kCloudServerVariable);
    if (options.serverCaFile.empty())
        options.serverCaFile = machine.Resolve(player, kServerCaFileSetting, kServerCaFileVariable);
    return options;
}

// What the background work brings back. A null store means that error holds the reason and
// credentials is null too.
struct Opened {
    std::shared_ptr<LocalStore> store;
    std::string error;
    std::shared_ptr<CredentialStore> credentials;
};

// Inputs by value, work built before the wait (GCC 12 and coroutine temporaries).
engine::Task<std::shared_ptr<Opened>> OpenInBackground(fs::path path, bool useSecretService) {
    // The work captures copies, so it refers to nothing in the coroutine's own frame.
    std::function<std::shared_ptr<Opened>()> open = [path, useSecretService] {
        auto opened = std::make_shared<Opened>();
        opened->store = LocalStore::Open(path, opened->error);
        if (opened->store)
            opened->credentials = useSecretService ? std::shared_ptr<CredentialStore>(OpenCredentialStore())
                                                   : std::make_shared<NoCredentialStore>();
        return opened;
    };
    co_return co_await engine::RunInBackground<std::shared_ptr<Opened>>(std::move(open));
}

// Hands a shared credential store on as the App's own.
class SharedCredentialStore : public CredentialStore {
public:
    // App wants sole ownership of its credential store, but the background work returns a shared
    // pointer, which cannot give ownership up; this wrapper forwards to it instead. The inner
    // store must not be null, since the calls go through it unchecked.
    explicit SharedCredentialStore(std::shared_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}
    bool Keeps() const override { return inner_->Keeps(); }
    bool Store(std::string_view secret) override { return inner_->Store(secret); }
    std::optional<std::string> Load() override { return inner_->Load(); }
    bool Remove() override { return inner_->Remove(); }

private:
    std::shared_ptr<CredentialStore> inner_;
};

// Runs on the thread that calls it, and may block while OpenCredentialStore waits for D-Bus;
// ConnectToServer therefore passes it to RunInBackground.
std::shared_ptr<CredentialStore> CredentialsInBackground(bool useSecretService) {
    return useSecretService ? std::shared_ptr<CredentialStore>(OpenCredentialStore())
                            : std::make_shared<NoCredentialStore>();
}

// Google's sign-in for installed programs: through the desktop's browser to
// a loopback redirect, which a page cannot take.
std::unique_ptr<GoogleSignIn> ServerGoogleSignIn() {
#ifdef MOLARION_BROWSER
    return std::make_unique<UnavailableGoogleSignIn>();
#else
    return std::make_unique<OidcGoogleSignIn>(OidcSettings{});
#endif
}

} // namespace

// Returns Unavailable when the server does not answer, without falling back to the embedded store;
// a caller gets that by checking again with embeddedOnly. storePath is used here for the session
// file's place and the App's StorePath, and no store is opened.
engine::Task<DependencyStatus> App::ConnectToServer(AppOptions options, fs::path storePath) {
    fs::path sessionFile = storePath;
    // A store path ending in "player.db" gives "player.cloud-session", apart from the
    // "player.session" of the embedded store, so the two sign-ins do not overwrite each other.
    sessionFile.replace_extension(".cloud-session");
    RemoteOptions remote;
    remote.url = options.serverUrl;
    // Connecting gets at most three seconds: the default timeout of 10000 ms gives 3000 here,
    // while a timeout of 2000 ms stays 2000.
    remote.connectTimeout = std::min(options.serverTimeout, std::chrono::milliseconds(3000));
    remote.requestTimeout = options.serverTimeout;
    remote.sessionFile = sessionFile;
    remote.caFile = options.serverCaFile;
    auto connection = OpenRemoteConnection(remote);
    bool answers = co_await RemoteAnswers(connection);
    if (!answers) {
        engine::Log::Error("The cloud server " + options.serverUrl + " does not answer");
        co_return DependencyStatus::Unavailable;
    }
    std::function<std::shared_ptr<CredentialStore>()> open = [use = options.useSecretService] {
        return CredentialsInBackground(use);
    };
    std::shared_ptr<CredentialStore> credentials = co_await engine::RunInBackground<std::shared_ptr<CredentialStore>>(std::move(open));
    // Another check may have finished during the waits above. Its App stays, because callers may
    // already hold references to its services, and this connection is dropped.
    if (DefaultInstance()) co_return DependencyStatus::Available;
    defaultApp.Get() =
        std::make_shared<App>(connection, storePath, std::make_unique<SharedCredentialStore>(credentials));
    defaultApp.Get()->serverUrl_ = options.serverUrl;
    co_return DependencyStatus::Available;
}

const char* ToString(DependencyStatus status) {
    return status == DependencyStatus::Available ? "Available" : "Unavailable";
}

// The store must not be null. storePath_ is read through the member store_, which is declared
// earlier and so is already set, because the parameter has been moved from by then.
App::App(std::shared_ptr<LocalStore> store, std::unique_ptr<CredentialStore> credentials, const AppOptions& options)
    : store_(std::move(store)), storePath_(store_->Path()), credentials_(std::move(credentials)),
      google_(std::make_unique<UnavailableGoogleSignIn>()), gameServices_(std::make_unique<UnavailableGameServices>()) {
    // Stays empty for an in-memory store, which has no file to put a session beside.
    fs::path sessionFile;
    if (store_->Path() != fs::path(LocalStore::kInMemory)) {
        sessionFile = store_->Path();
        sessionFile.replace_extension(".session");
    }
    auth_ = std::make_unique<LocalAuthService>(store_, sessionFile, options.passwordCost);
    // The database is given the authentication service by reference, so auth_ has to exist first.
    // The order of the members in the class also destroys database_ before auth_.
    database_ = std::make_unique<LocalDocumentDatabase>(store_, *auth_);
}

App::App(std::shared_ptr<RemoteConnection> server, fs::path storePath, std::unique_ptr<CredentialStore> credentials)
    : server_(std::move(server)), storePath_(std::move(storePath)), credentials_(std::move(credentials)),
      google_(ServerGoogleSignIn()), gameServices_(std::make_unique<UnavailableGameServices>()) {
    // With a server to check its ID tokens, Google sign-in works through the
    // desktop's browser (not in the browser build: ServerGoogleSignIn).
    auto auth = std::make_unique<RemoteAuthService>(server_);
    // The database refers to the object behind auth. Moving the pointer into auth_ afterwards
    // leaves that object where it is, so the reference stays good.
    database_ = std::make_unique<RemoteDocumentDatabase>(server_, *auth);
    auth_ = std::move(auth);
    classes_ = std::make_unique<RemoteClassService>(server_);
}

App::~App() = default;

App* App::DefaultInstance() { return defaultApp.Get().get(); }

void App::Configure(AppOptions options) { configured.Get() = std::move(options); }

AppOptions App::Configured() { return configured.Get(); }

App::StoreFailure App::LastStoreFailure() { return lastStoreFailure.Get(); }

// Works the address out afresh from the options and settings, so it can differ from ServerInUse,
// which reports on the App already made.
bool App::ServerConfigured() { return !ResolveServer(configured.Get()).serverUrl.empty(); }

std::string App::ServerInUse() {
    App* app = DefaultInstance();
    return app ? app->serverUrl_ : std::string();
}

engine::Task<DependencyStatus> App::CheckAndFixDependencies() { return CheckAndFixDependencies(configured.Get()); }

engine::Task<void> App::Initialize() {
    DependencyStatus status = co_await CheckAndFixDependencies();
    // Turns a returned status into an exception; a server that does not answer raises the same
    // StoreUnavailable as a store that cannot be opened.
    if (status != DependencyStatus::Available)
        throw ServiceError(ErrorCode::StoreUnavailable, "The account store cannot be opened");
}

engine::Task<DependencyStatus> App::CheckAndFixDependencies(AppOptions options) {
    // Once an App exists the options given here have no effect, even if they name another server
    // or store.
    if (DefaultInstance()) co_return DependencyStatus::Available;
    // Needed with a server as well, since the cloud session file is placed beside this path.
    fs::path path = options.storePath.empty() ? LocalStore::DefaultPath() : options.storePath;
    options = ResolveServer(std::move(options));
    if (!options.serverUrl.empty()) {
        DependencyStatus status = co_await ConnectToServer(options, path);
        if (status == DependencyStatus::Available) lastStoreFailure.Get() = {};
        co_return status;
    }
    // ResolveServer has already cleared the address for an in-memory run, so it reaches this line
    // even with a cloud server set. The keyring is left out below for the same run.
    if (options.inMemory) path = LocalStore::kInMemory;
    std::shared_ptr<Opened> opened = co_await OpenInBackground(path, options.useSecretService && !options.inMemory);
    if (!opened->store) {
        lastStoreFailure.Get() = {path.parent_path(), opened->error};
        engine::Log::Error("The account store " + path.string() + " cannot be opened (" + opened->error + ")");
        co_return DependencyStatus::Unavailable;
    }
    lastStoreFailure.Get() = {};
    // Two checks at once: the first to finish makes the application.
    if (DefaultInstance()) co_return DependencyStatus::Available;
    // The services' constructors may throw ServiceError. defaultApp is assigned only after the App
    // is complete, so a failure here leaves it empty and a later check can try again.
    try {
        defaultApp.Get() =
            std::make_shared<App>(opened->store, std::make_unique<SharedCredentialStore>(opened->credentials), options);
    } catch (const ServiceError& e) {
        engine::Log::Error(std::string("The account services cannot start: ") + e.what());
        co_return DependencyStatus::Unavailable;
    }
    co_return DependencyStatus::Available;
}

bool RunsInBrowser() {
#ifdef MOLARION_BROWSER
    return true;
#else
    return false;
#endif
}

} // namespace services
