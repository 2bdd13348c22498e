// The game's network backend against a cloud server in this process: the
// services interfaces signing in, saving and loading through it.
#include "CloudFixture.h"
#include "services/ServicesFixture.h"

#include "TestProvider.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "services/App.h"
#include "services/GoogleOidc.h"
#include "services/Remote.h"
#include "support/EnvVar.h"
#include "support/Files.h"

#include <sys/socket.h>
#include <netinet/in.h>

namespace server_test {
namespace {

using services::Document;
using services::ErrorCode;
using services_test::Capture;
using services_test::Outcome;

// These tests run the game's remote services against a server listening on a loopback port in the
// same process. A test starts a server, opens one or more devices on its address, and hands each
// task to Await or AwaitError, which run engine frames until the task ends. Devices of one test
// share the server and the directory but hold separate connections and session files, so they meet
// only in what the server stores. Moving `now` forward is how a test lets a session run out
// without waiting.
class RemoteTest : public CloudTest {
protected:
    // Runs frames until the task is done (the requests run on a thread of
    // their own, in real time); gives its result or throws its error.
    template <class T> T Await(engine::Task<T> task) {
        // The result sits behind a shared pointer because the capturing task is given it too, and
        // that task may still be under way when the wait below gives up.
        auto out = std::make_shared<Outcome<T>>();
        engine::StartTask(services_test::Capture<T>(std::move(task), out));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!out->done && std::chrono::steady_clock::now() < deadline) {
            // Both halves are needed: the frame lets finished work reach the waiting task, and the
            // sleep leaves time to the thread that does the request.
            run.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Running out of the 30 seconds throws a plain runtime_error, not a ServiceError, so
        // AwaitError lets it through and a hang is never mistaken for an expected service failure.
        if (!out->done) throw std::runtime_error("the task did not finish");
        if (out->error) std::rethrow_exception(out->error);
        // A void task has no value to hand back. The constexpr test drops this return for it,
        // since moving out of a missing value would not compile.
        if constexpr (!std::is_void_v<T>) return std::move(*out->value);
    }
    // Runs a task that is expected to fail and gives the code of its ServiceError; any other
    // exception passes on to the test. `message` is written only when a ServiceError was caught,
    // so after a success it keeps its old text.
    template <class T> ErrorCode AwaitError(engine::Task<T> task, std::string* message = nullptr) {
        try {
            Await(std::move(task));
        } catch (const services::ServiceError& e) {
            if (message) *message = e.what();
            return e.Code();
        }
        ADD_FAILURE() << "the task succeeded";
        // Reached only when the task succeeded. The test has already been marked as failed above,
        // so this value merely satisfies the return type, even where ServerError would be the
        // expected code.
        return ErrorCode::ServerError;
    }

    // One device: its own connection and session file.
    struct Device {
        std::shared_ptr<services::RemoteConnection> connection;
        // Must stay declared before `documents`, which is built from a reference to this object:
        // members are destroyed in reverse order, so the database goes first. Being on the heap,
        // it also keeps its address when a Device is moved.
        std::unique_ptr<services::RemoteAuthService> auth;
        std::unique_ptr<services::RemoteDocumentDatabase> documents;
    };
    // The name picks the session file, so opening the same name again acts as a restart of that
    // device, while a new name is a device that has never signed in. An empty `caFile` names no
    // extra authority.
    Device Open(const std::string& url, const std::string& name,
                std::chrono::milliseconds timeout = std::chrono::seconds(5), fs::path caFile = {}) {
        Device d;
        // The one timeout fills both of the options' time limits, so a test that shortens it
        // shortens them together.
        d.connection = services::OpenRemoteConnection(
            services::RemoteOptions{url, timeout, timeout, dir.Path() / (name + ".cloud-session"), caFile});
        d.auth = std::make_unique<services::RemoteAuthService>(d.connection);
        d.documents = std::make_unique<services::RemoteDocumentDatabase>(d.connection, *d.auth);
        return d;
    }
    std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }
    // A server speaking HTTPS with a certificate of its own for 127.0.0.1
    // (`cert`, which a client must trust); its port, 0 when openssl failed.
    int StartHttpsServer(fs::path& cert) {
        cert = dir.Path() / "cert.pem";
        const fs::path key = dir.Path() / "key.pem";
        std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                           key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
        if (system(make.c_str()) != 0) return 0;
        auto options = Options();
        options.certificateFile = cert.string();
        options.privateKeyFile = key.string();
        return StartServer(options);
    }
    // Builds the document the tests save and compare: Progress({1, 2}, "4") has the list 1, 2
    // under "Passed" and the string "4" under "Hints". Hints are text, not a number, so a
    // comparison with a numeric 4 would be a different check.
    static Document Progress(std::vector<int> passed, std::string hints) {
        engine::Value::List list;
        for (int p : passed) list.emplace_back(static_cast<int64_t>(p));
        return Document{{"Passed", engine::Value(list)}, {"Hints", engine::Value(hints)}};
    }

    engine::Engine engine;
    // Built on `engine`, so it must be declared after it.
    engine::HeadlessRunner run{engine};
};

TEST_P(RemoteTest, TheGameSignsInSavesAndLoadsThroughTheServer) {
    int port = StartServer();
    services::AppOptions options;
    options.storePath = dir.Path() / "services.sqlite";
    options.useSecretService = false;
    // The address goes in through the player's settings and not through the options, so this also
    // covers the App finding its server there.
    engine.Settings().SetString(services::kCloudServerSetting, Url(port));
    ASSERT_EQ(Await(services::App::CheckAndFixDependencies(options)), services::DependencyStatus::Available);
    services::App& app = *services::App::DefaultInstance();
    ASSERT_TRUE(app.UsesServer());

    services::User user = Await(app.Auth().CreateUserWithEmail("ann@example.com", "secret1"));
    EXPECT_EQ(app.Auth().CurrentUser(), user);
    // A new account has no document yet: the read succeeds with an empty result and is not an
    // error.
    EXPECT_FALSE(Await(app.Database().Read("user", user.userId)));
    Await(app.Database().Write("user", user.userId, Progress({1, 2}, "4")));
    EXPECT_EQ(Await(app.Database().Read("user", user.userId)), Progress({1, 2}, "4"));
    EXPECT_EQ(AwaitError(app.Database().Read("user", "someone-else")), ErrorCode::PermissionDenied);

    // A second device on the same account sees the first one's progress.
    Device other = Open(Url(port), "other");
    // The address is typed in other letter case than at registration and must still lead to the
    // same account, as the user id below shows.
    auto signedIn = Await(other.auth->SignInWithEmail("ANN@example.com", "secret1"));
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->userId, user.userId);
    EXPECT_EQ(Await(other.documents->Read("user", user.userId)), Progress({1, 2}, "4"));
    EXPECT_EQ(AwaitError(other.auth->SignInWithEmail("ann@example.com", "wrong-one")), ErrorCode::WrongPassword);
}

TEST_P(RemoteTest, ASaveOverAnotherDevicesNewerSaveMerges) {
    int port = StartServer();
    Device phone = Open(Url(port), "phone"), laptop = Open(Url(port), "laptop");
    services::User user = Await(phone.auth->CreateUserWithEmail("ann@example.com", "secret1"));
    Await(laptop.auth->SignInWithEmail("ann@example.com", "secret1"));
    Await(phone.documents->Write("user", user.userId, Progress({1}, "3")));
    ASSERT_TRUE(Await(laptop.documents->Read("user", user.userId)));
    Await(phone.documents->Write("user", user.userId, Progress({1, 2}, "2"))); // the laptop has not seen this
    // The laptop last saw {1} with "3", while the server now holds {1, 2} with "2". The passes are
    // joined to {1, 2, 5}, but the hints come from the save that arrives last, hence "1" and not
    // the larger number.
    Await(laptop.documents->Write("user", user.userId, Progress({1, 5}, "1")));
    EXPECT_EQ(Await(phone.documents->Read("user", user.userId)), Progress({1, 2, 5}, "1"));
    // Current or not, a save never takes a pass away: the merged document
    // comes back to the laptop.
    EXPECT_EQ(Await(laptop.documents->WriteMerged("user", user.userId, Progress({1}, "0"))), Progress({1, 2, 5}, "0"));
    EXPECT_EQ(Await(phone.documents->Read("user", user.userId)), Progress({1, 2, 5}, "0"));
}

// Two devices of one player, saving in turns and at once, each from the
// lists it holds: no pass, opened substance or stage of either is lost.
TEST_P(RemoteTest, TwoDevicesSavingInTurnsAndAtOnceLoseNothing) {
    int port = StartServer();
    Device a = Open(Url(port), "a"), b = Open(Url(port), "b");
    services::User user = Await(a.auth->CreateUserWithEmail("ann@example.com", "secret1"));
    Await(b.auth->SignInWithEmail("ann@example.com", "secret1"));
    // "Passed" and "passed" are two separate keys: the first is a list of numbers, the second a
    // string in which each stage ends with a dash, as in "7-8-".
    auto save = [](std::vector<int> passed, std::vector<int> opened, std::string stages) {
        Document d = Progress(std::move(passed), "3");
        d["Opened"] = engine::Value::FromList(opened);
        d["passed"] = engine::Value(std::move(stages));
        return d;
    };
    // Looks for one item in a list of the document. A missing key makes at() throw, which fails
    // the test instead of counting as "not there".
    auto has = [](const Document& d, const char* key, int item) {
        for (const auto& v : d.at(key).AsList())
            if (v.AsInt() == item) return true;
        return false;
    };
    // In turns: A saves 24; B, which never saw it, saves 22 and then 22 and 30.
    Await(a.documents->Write("user", user.userId, save({24}, {5}, "7-")));
    Await(b.documents->Write("user", user.userId, save({22}, {6}, "8-")));
    Await(b.documents->Write("user", user.userId, save({22, 30}, {6}, "8-")));
    Document stored = *Await(a.documents->Read("user", user.userId));
    for (int pass : {24, 22, 30}) EXPECT_TRUE(has(stored, "Passed", pass)) << pass;
    for (int id : {5, 6}) EXPECT_TRUE(has(stored, "Opened", id)) << id;
    // Stage 8 was sent twice by B and appears once, so the stage strings are joined by stage and
    // not simply appended.
    EXPECT_EQ(stored.at("passed"), engine::Value("7-8-"));

    // At once: each device sends its saves without waiting for the answers.
    std::vector<int> fromA{24}, fromB{22, 30};
    // The lists only grow, as a real device's would. After eight rounds A holds 24 and 100 to 107,
    // and B holds 22, 30 and 200 to 207.
    for (int i = 0; i < 8; ++i) {
        fromA.push_back(100 + i);
        fromB.push_back(200 + i);
        engine::StartTask(a.documents->Write("user", user.userId, save(fromA, {5}, "7-")));
        engine::StartTask(b.documents->Write("user", user.userId, save(fromB, {6, 9}, "8-9-")));
    }
    // These two saves are awaited and carry the full lists, so the read that follows has both
    // devices' complete progress to show, however the earlier saves were interleaved.
    Await(a.documents->Write("user", user.userId, save(fromA, {5}, "7-")));
    Await(b.documents->Write("user", user.userId, save(fromB, {6, 9}, "8-9-")));
    stored = *Await(a.documents->Read("user", user.userId));
    for (int pass : fromA) EXPECT_TRUE(has(stored, "Passed", pass)) << pass;
    for (int pass : fromB) EXPECT_TRUE(has(stored, "Passed", pass)) << pass;
    for (int id : {5, 6, 9}) EXPECT_TRUE(has(stored, "Opened", id)) << id;
    EXPECT_EQ(stored.at("passed"), engine::Value("7-8-9-"));
}

TEST_P(RemoteTest, ThePlayerStaysSignedInAcrossRestartsUntilSignOut) {
    int port = StartServer();
    std::string userId;
    {
        // The inner block stands for one run of the game: at its end the device is destroyed, and
        // only the session file and the server's data carry over.
        Device d = Open(Url(port), "device");
        userId = Await(d.auth->CreateUserWithEmail("ann@example.com", "secret1")).userId;
        Await(d.documents->Write("user", userId, Progress({7}, "1")));
    }
    now += 2 * 3600; // the access token has run out; the refresh token has not
    {
        Device d = Open(Url(port), "device");
        // The user is known as soon as the device is open, before any frame has run, so it comes
        // from the session file and not from an answer of the server.
        ASSERT_TRUE(d.auth->CurrentUser());
        EXPECT_EQ(d.auth->CurrentUser()->userId, userId);
        EXPECT_EQ(Await(d.documents->Read("user", userId)), Progress({7}, "1"));
        // Signing out takes effect at once, with no frame in between, and the next read fails as
        // NotSignedIn although the document is still on the server.
        d.auth->SignOut();
        EXPECT_FALSE(d.auth->CurrentUser());
        EXPECT_EQ(AwaitError(d.documents->Read("user", userId)), ErrorCode::NotSignedIn);
    }
    Device d = Open(Url(port), "device");
    EXPECT_FALSE(d.auth->CurrentUser());
    EXPECT_FALSE(fs::exists(dir.Path() / "device.cloud-session"));
}

TEST_P(RemoteTest, ASessionTheServerHasEndedSignsThePlayerOut) {
    int port = StartServer();
    Device d = Open(Url(port), "device");
    std::string userId = Await(d.auth->CreateUserWithEmail("ann@example.com", "secret1")).userId;
    int changes = 0;
    d.auth->AddStateChanged([&] { ++changes; });
    // The listener is called from a frame, not from inside AddStateChanged, so the count is
    // checked only after one has run.
    run.Frame();
    ASSERT_EQ(changes, 1); // the call on attaching
    now += 31 * 86400; // past the refresh token's 30 days
    // Unlike the two-hour gap of the restart test, here the refresh token is gone as well. The
    // write cannot renew the session, so it fails and signs the player out.
    EXPECT_EQ(AwaitError(d.documents->Write("user", userId, Progress({1}, "1"))), ErrorCode::SessionExpired);
    EXPECT_FALSE(d.auth->CurrentUser());
    run.Frame();
    EXPECT_EQ(changes, 2);
    Device again = Open(Url(port), "device");
    EXPECT_FALSE(again.auth->CurrentUser()); // not remembered either
}

TEST_P(RemoteTest, AnUnreachableServerGivesTheConnectionMessage) {
    int port = StartServer();
    // Starting a server and stopping it yields a port number that was just free, so connecting to
    // it is refused quickly instead of waiting for a timeout.
    servers.back()->Stop(); // nothing listens there any more
    services::AppOptions options;
    options.storePath = dir.Path() / "services.sqlite";
    options.useSecretService = false;
    options.serverUrl = Url(port);
    EXPECT_EQ(Await(services::App::CheckAndFixDependencies(options)), services::DependencyStatus::Unavailable);
    EXPECT_EQ(services::App::DefaultInstance(), nullptr);

    Device d = Open(Url(port), "device");
    std::string message;
    EXPECT_EQ(AwaitError(d.auth->SignInWithEmail("ann@example.com", "secret1"), &message), ErrorCode::Unreachable);
    EXPECT_EQ(message, "Cannot connect to server. Please check your internet connection.");
}

TEST_P(RemoteTest, AServerThatDoesNotAnswerTimesOut) {
    SilentPort quiet;
    Device d = Open(Url(quiet.Port()), "device", std::chrono::milliseconds(300));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(AwaitError(d.auth->SignInWithEmail("ann@example.com", "secret1")), ErrorCode::Unreachable);
    // The bound lies far above the 300 ms asked for, to leave room for a slow machine, yet no
    // higher than the 5 s Open uses by default, so an ignored timeout would show.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Quitting while a request waits on a server that never answers: the
// connection cuts it off instead of waiting out its 10 s.
TEST_P(RemoteTest, ClosingTheConnectionCutsOffARequestUnderWay) {
    SilentPort quiet;
    auto d = std::make_unique<Device>(Open(Url(quiet.Port()), "device", std::chrono::seconds(10)));
    auto out = std::make_shared<Outcome<std::optional<services::User>>>();
    engine::StartTask(services_test::Capture<std::optional<services::User>>(
        d->auth->SignInWithEmail("ann@example.com", "secret1"), out));
    // About 300 ms of frames let the request get under way first; closing a connection that had
    // sent nothing would prove little.
    for (int i = 0; i < 30; ++i) {
        run.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(out->done) << "the request waits on the silent server";
    auto started = std::chrono::steady_clock::now();
    d.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "not the request's 10 s";
}

// Every test of the suite runs once per store, so none may rely on behaviour that only one
// database has.
INSTANTIATE_TEST_SUITE_P(Stores, RemoteTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
} // namespace server_test

namespace server_test {
namespace {

// The browser: follows the sign-in page's redirect back to the game.
bool Browse(const std::string& url) {
    auto scheme = url.find("://");
    auto slash = url.find('/', scheme + 3);
    // The visit runs on a thread of its own because the sign-in must get control back to receive
    // the redirect this visit ends in. The strings are copied, as `url` may be gone by then.
    std::thread([url, slash] {
        httplib::Client page(url.substr(0, slash));
        page.set_follow_location(true);
        page.Get(url.substr(slash).c_str());
    }).detach();
    return true;
}

class GoogleBrowserTest : public RemoteTest {
protected:
    // Makes a sign-in whose endpoints are the test provider's. `browser` stands in for opening a
    // page, and `timeout` is how long the player has to come back.
    std::unique_ptr<services::OidcGoogleSignIn> Google(std::function<bool(const std::string&)> browser,
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        services::OidcSettings settings;
        settings.authorizationEndpoint = provider.Url("/authorize");
        settings.tokenEndpoint = provider.Url("/token");
        settings.timeout = timeout;
        settings.openBrowser = std::move(browser);
        auto google = std::make_unique<services::OidcGoogleSignIn>(settings);
        google->Configure(TestProvider::kClientId);
        return google;
    }
    TestProvider provider;
};

TEST_P(GoogleBrowserTest, TheBrowsersCodeBecomesAServerSession) {
    auto options = Options();
    options.google = provider.Settings();
    // The provider stamps its tokens with the test's clock, so their times agree with `now` and
    // not with the real time.
    provider.signingTime = now;
    Device d = Open(Url(StartServer(options)), "device");
    auto google = Google(Browse);
    services::GoogleAccount account = Await(google->SignIn());
    EXPECT_EQ(account.email, "g-browser@example.com");
    // The second half of the sign-in: the browser gave an id token, and the server, set up with
    // the same provider, exchanges it for a session of its own.
    auto user = Await(d.auth->SignInWithCredential({services::Credential::Provider::Google, account.idToken}));
    ASSERT_TRUE(user);
    EXPECT_EQ(d.auth->CurrentUser(), user);
    Await(d.documents->Write("user", user->userId, Progress({4}, "2")));
    EXPECT_EQ(Await(d.documents->Read("user", user->userId)), Progress({4}, "2"));
}

// Quitting while the browser is open: the sign-in's threads end and are
// joined at once, not after the minute the player was given.
TEST_P(GoogleBrowserTest, QuittingWhileTheBrowserIsOpenEndsTheSignIn) {
    // This browser reports that it opened but never visits the page, so the sign-in is left
    // waiting for a callback.
    auto google = Google([](const std::string&) { return true; }, std::chrono::seconds(60));
    auto out = std::make_shared<Outcome<services::GoogleAccount>>();
    engine::StartTask(services_test::Capture<services::GoogleAccount>(google->SignIn(), out));
    for (int i = 0; i < 20; ++i) {
        run.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(out->done) << "the sign-in waits for the browser";
    auto started = std::chrono::steady_clock::now();
    google.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_P(GoogleBrowserTest, RefusedOrUnfinishedSignInsFail) {
    provider.refuse = true;
    std::string message;
    // The object from Google() is a temporary that lives until the whole expression ends, so it
    // outlasts the wait for its task.
    EXPECT_EQ(AwaitError(Google(Browse)->SignIn(), &message), ErrorCode::NotAvailable);
    EXPECT_NE(message.find("access_denied"), std::string::npos) << message;
    // The player never comes back from the browser.
    auto nothing = [](const std::string&) { return true; };
    EXPECT_EQ(AwaitError(Google(nothing, std::chrono::milliseconds(200))->SignIn(), &message), ErrorCode::NotAvailable);
    EXPECT_EQ(message, "Google sign-in was not finished in time");
    // A callback with another state is not the game's sign-in and is ignored.
    auto forged = [](const std::string& url) {
        // 13 is the length of "redirect_uri=", so `at` is where the value starts. The value ends
        // at the next ampersand, or at the end of the address if there is none.
        auto at = url.find("redirect_uri=") + 13;
        std::string redirect = httplib::detail::decode_url(url.substr(at, url.find('&', at) - at), false);
        std::thread([redirect] {
            auto slash = redirect.find('/', 7);
            httplib::Client game(redirect.substr(0, slash));
            game.Get((redirect.substr(slash) + "?code=stolen&state=other").c_str());
        }).detach();
        return true;
    };
    // The forged callback must neither complete the sign-in nor end it early: the wait runs its
    // full 500 ms and fails with the same message as when nobody came back.
    EXPECT_EQ(AwaitError(Google(forged, std::chrono::milliseconds(500))->SignIn(), &message), ErrorCode::NotAvailable);
    EXPECT_EQ(message, "Google sign-in was not finished in time");
}

// Deriving from RemoteTest brings in its helpers but not its tests, so only the tests written for
// GoogleBrowserTest run here.
INSTANTIATE_TEST_SUITE_P(Stores, GoogleBrowserTest, ::testing::Values(Backend::Sqlite), BackendName);

} // namespace
} // namespace server_test

namespace server_test {
namespace {

// Defined after the suite's instantiation and still run for both stores, since GoogleTest combines
// tests and parameters only when the program starts.
TEST_P(RemoteTest, WithACertificateTheServerSpeaksHttpsOnly) {
    fs::path cert;
    int port = StartHttpsServer(cert);
    ASSERT_NE(port, 0);
    std::string url = "https://127.0.0.1:" + std::to_string(port);

    // The certificate is self-signed, so it serves as its own authority and the file itself is
    // what the client is told to trust.
    Device trusted = Open(url, "trusted", std::chrono::seconds(5), cert);
    EXPECT_EQ(Await(trusted.auth->CreateUserWithEmail("ann@example.com", "secret1")).email, "ann@example.com");

    // A certificate nobody vouches for is not talked to, and plain HTTP gets no answer.
    Device stranger = Open(url, "stranger");
    EXPECT_EQ(AwaitError(stranger.auth->SignInWithEmail("ann@example.com", "secret1")), ErrorCode::Unreachable);
    Device plain = Open(Url(port), "plain");
    EXPECT_EQ(AwaitError(plain.auth->SignInWithEmail("ann@example.com", "secret1")), ErrorCode::Unreachable);
}

// A school names its server and the authority behind its certificate once,
// in the machine's settings file; a player's own setting still wins.
TEST_P(RemoteTest, TheMachinesSettingsFileNamesTheServerAndItsAuthority) {
    fs::path cert;
    const int port = StartHttpsServer(cert);
    ASSERT_NE(port, 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(port);
    const fs::path xdg = dir.Path() / "xdg";
    support::EnvVar dirs("XDG_CONFIG_DIRS", xdg.string());
    // Both variables are cleared for the test, so values set on the machine running it cannot name
    // another server or authority.
    support::EnvVar noServer(services::kCloudServerVariable, std::nullopt);
    support::EnvVar noAuthority(services::kServerCaFileVariable, std::nullopt);
    services::AppOptions options;
    options.storePath = dir.Path() / "services.sqlite";
    options.useSecretService = false;
    options.serverTimeout = std::chrono::seconds(5);

    // Without the authority the server's certificate is not trusted.
    support::WriteAll(xdg / "molarion" / "settings", "# the school's own server\ncloud_server = " + url + "\n");
    EXPECT_EQ(Await(services::App::CheckAndFixDependencies(options)), services::DependencyStatus::Unavailable);
    {
        // The environment gives the authority.
        support::EnvVar authority(services::kServerCaFileVariable, cert.string());
        // The player's own setting wins over the machine's: nothing listens there.
        engine.Settings().SetString(services::kCloudServerSetting, "http://127.0.0.1:1");
        engine::LogCapture logged;
        EXPECT_EQ(Await(services::App::CheckAndFixDependencies(options)), services::DependencyStatus::Unavailable);
        EXPECT_TRUE(logged.ContainsSubstring(engine::LogLevel::Error, "http://127.0.0.1:1 does not answer"));
        // Has to go before the next check: left in place, the player's setting would still win and
        // the machine's file would not be used.
        engine.Settings().DeleteKey(services::kCloudServerSetting);
    }
    support::WriteAll(xdg / "molarion" / "settings",
                      "cloud_server = " + url + "\nserverCaFile = " + cert.string() + "\n");
    // The authority's variable belonged to the block above, so this time the certificate is
    // trusted through the file's serverCaFile line alone.
    ASSERT_EQ(Await(services::App::CheckAndFixDependencies(options)), services::DependencyStatus::Available);
    services::App& app = *services::App::DefaultInstance();
    ASSERT_TRUE(app.UsesServer());
    EXPECT_EQ(Await(app.Auth().CreateUserWithEmail("ann@example.com", "secret1")).email, "ann@example.com");
}

} // namespace
} // namespace server_test
