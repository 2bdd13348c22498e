/*
 * Drives the application's start-up against real files: a fresh store, a corrupt one, a path that
 * cannot be opened, and a retry once the obstacle is gone. Each case shapes the temporary folder
 * first, then awaits a dependency check or an initialisation and looks at the returned status, the
 * default instance, the log and the files left behind. Sign-in through outside providers is
 * covered as far as its refusal, and the default store path is tested on its own without an
 * engine.
 */
#include "ServicesFixture.h"

#include "engine/Log.h"

#include <cstdlib>

using namespace services;
using namespace services_test;

namespace {

class Services : public ServicesTest {};

TEST_F(Services, AvailableWithAFreshStoreAndTheSameApplicationAfterwards) {
    // Other tests in the same process may have made an application before this one, so an instance
    // must not outlast its own test.
    EXPECT_EQ(App::DefaultInstance(), nullptr);
    App& app = StartApp();
    EXPECT_EQ(app.StorePath(), StorePath());
    EXPECT_TRUE(fs::exists(StorePath()));
    AppOptions options;
    // A different path on purpose: the second check succeeds without moving the application to it,
    // as the unchanged instance shows.
    options.storePath = dir.Path() / "elsewhere.sqlite";
    EXPECT_EQ(Await(App::CheckAndFixDependencies(options)), DependencyStatus::Available);
    EXPECT_EQ(App::DefaultInstance(), &app) << "a second check keeps the application it made";
    // StartApp turned the secret service off, so the credential store in use keeps nothing.
    EXPECT_FALSE(app.Credentials().Keeps());

    // Everything through the application's handles.
    User guest = Await(app.Auth().SignInAnonymously());
    Await(app.Database().Write("user", guest.userId, {{"Hints", "2"}}));
    EXPECT_EQ(*Await(app.Database().Read("user", guest.userId)), (Document{{"Hints", "2"}}));
}

TEST_F(Services, TheInitialiserUsesTheConfiguredOptionsAndRaisesWhenTheStoreCannotBeOpened) {
    AppOptions options;
    // The parent of this path becomes a regular file below, so no folder can be made there and
    // opening must fail.
    options.storePath = dir.Path() / "missing-folder-is-a-file" / "services.sqlite";
    options.useSecretService = false;
    fs::create_directories(dir.Path());
    { std::ofstream(dir.Path() / "missing-folder-is-a-file") << "x"; }
    App::Configure(options);
    EXPECT_EQ(AwaitError(App::Initialize()), ErrorCode::StoreUnavailable);

    // Initialize works from the options configured last, so a failed attempt can be followed by
    // new options and another try in the same run.
    options.storePath = StorePath();
    App::Configure(options);
    Await(App::Initialize());
    ASSERT_NE(App::DefaultInstance(), nullptr);
    EXPECT_EQ(App::DefaultInstance()->StorePath(), StorePath());
    EXPECT_EQ(Await(App::CheckAndFixDependencies()), DependencyStatus::Available);
}

TEST_F(Services, ACorruptStoreIsMovedAsideAndKept) {
    fs::create_directories(StorePath().parent_path());
    // Plain x's lack the header that a SQLite file starts with, so the store has content but
    // cannot be read as a database.
    const std::string junk(8192, 'x');
    { std::ofstream(StorePath(), std::ios::binary) << junk; }
    // Capturing has to begin before StartApp, which is where the warning is logged.
    engine::LogCapture log;
    StartApp();
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(StorePath().parent_path()))
        if (entry.path().filename().string().rfind("services.sqlite.bad-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    // The bytes must match exactly: the bad file is renamed for later rescue, not rewritten or cut
    // short.
    EXPECT_EQ(FileBytes(aside[0]), junk);
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Warning, "moved it to"));
}

TEST_F(Services, UnavailableWhileTheStoreCannotBeOpenedAndTriedAgainLater) {
    // The data folder's place is taken by a file.
    fs::create_directories(dir.Path());
    { std::ofstream(dir.Path() / "molarion") << "not a folder"; }
    engine::LogCapture log;
    AppOptions options;
    options.storePath = StorePath();
    options.useSecretService = false;
    EXPECT_EQ(Await(App::CheckAndFixDependencies(options)), DependencyStatus::Unavailable);
    EXPECT_EQ(App::DefaultInstance(), nullptr);
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Error, "cannot be opened"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "molarion")) << "a file that is not a store is left alone";

    fs::remove(dir.Path() / "molarion");
    // The options are unchanged, so this passes only if the earlier failure was not remembered.
    EXPECT_EQ(Await(App::CheckAndFixDependencies(options)), DependencyStatus::Available);
}

TEST(StorePath, FollowsTheDataFolderOfTheDesktop) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the first setenv, because the pointers from getenv may stop being valid once
    // the environment changes.
    std::string xdg = oldXdg ? oldXdg : "", home = oldHome ? oldHome : "";
    setenv("HOME", "/home/ana", 1);
    setenv("XDG_DATA_HOME", "/data/ana", 1);
    EXPECT_EQ(LocalStore::DefaultPath(), fs::path("/data/ana/molarion/services.sqlite"));
    // A data folder that is not an absolute path is ignored, so the path falls back to the one
    // under HOME.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(LocalStore::DefaultPath(), fs::path("/home/ana/.local/share/molarion/services.sqlite"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LocalStore::DefaultPath(), fs::path("/home/ana/.local/share/molarion/services.sqlite"));
    // The variable is unset at this point, so it needs putting back only if it had a value before.
    if (oldXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (oldHome)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(Services, GoogleAndGameServicesSignInSayTheyAreNotAvailable) {
    App& app = StartApp();
    app.Google().Configure("web-client-id");
    // AwaitError would give only the code; the message is checked here too.
    try {
        Await(app.Google().SignIn());
        ADD_FAILURE() << "Google sign-in succeeded";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.Code(), ErrorCode::NotAvailable);
        EXPECT_STREQ(e.what(), "Google sign-in is not available on this device");
    }
    app.GameServices().Activate();
    std::vector<GameServicesStatus> statuses;
    app.GameServices().Authenticate([&](GameServicesStatus s) { statuses.push_back(s); });
    EXPECT_TRUE(statuses.empty()) << "the status comes in a later frame";
    // Authenticate reports through a callback and gives no task to await, so a frame is run by
    // hand to deliver it.
    run.Frame();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_STREQ(StatusName(statuses[0]), "NotAvailable");
}

} // namespace
