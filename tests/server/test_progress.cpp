// The game's saving through molarion-cloud end to end: sign-in, save and
// load through the server; a second device sees the progress; with the
// server gone the player keeps their progress, and it is written once the
// server answers again.
#include "CloudFixture.h"
#include "support/AccountWorld.h"
#include "support/RealTime.h"

#include "account/CloudController.h"
#include "account/SavingSystem.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "services/Remote.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <thread>

namespace server_test {
namespace {

using account::CloudController;
using account::StateMap;
using engine::Value;

// A participant with one key, read back through its text form.
class Counter : public engine::Component, public account::ISaveable {
public:
    int value = 0;
    StateMap CaptureState() override { return {{"Hints", Value(std::to_string(value))}}; }
    void RestoreState(const StateMap& state) override {
        value = 0;
        auto it = state.find("Hints");
        if (it == state.end()) return;
        std::string text = it->second.ToText();
        std::from_chars(text.data(), text.data() + text.size(), value);
    }
};

engine::Task<void> SignInAndRead(services::RemoteAuthService* auth, services::RemoteDocumentDatabase* documents,
                                 std::string userId, std::optional<services::Document>* seen, bool* done) {
    co_await auth->SignInWithEmail("ann@example.com", "secret12");
    *seen = co_await documents->Read("user", userId);
    *done = true;
}

class ProgressTest : public CloudTest, public support::AccountWorld {
protected:
    // Frames until `done` holds; the requests run in real time.
    // Real time, generous: a loaded machine steps the game slowly, and the
    // retry waits 15 s of game time.
    bool Until(const std::function<bool()>& done, double seconds = 90) {
        return support::FramesUntil(Runner(), done, seconds);
    }
    std::string StoredHints(const std::string& userId) {
        auto stored = CloudTest::store->ReadDocument("user", userId);
        return stored ? Json::parse(stored->body).value("Hints", "") : "";
    }
    Counter* Progress(int hints) {
        auto* obj = E().CreateObject("progress");
        obj->AddComponent<account::SaveableEntity>();
        return obj->AddComponent<Counter>([hints](Counter& c) { c.value = hints; });
    }
};

TEST_P(ProgressTest, ProgressSurvivesTheServerGoingAwayAndIsWrittenWhenItIsBack) {
    auto serverOptions = Options();
    serverOptions.clock = nullptr; // the game's sessions run on the real clock
    int port = StartServer(serverOptions);
    options.serverUrl = "http://127.0.0.1:" + std::to_string(port);
    options.serverTimeout = std::chrono::milliseconds(2000);
    Restart();
    engine::LogCapture gameLog;
    CloudController* cloud = CloudController::Instance();
    int signedIn = 0;
    cloud->OnLoginSuccessful.Subscribe([&] { ++signedIn; });
    engine::StartTask(cloud->Register("ann@example.com", "secret12"));
    ASSERT_TRUE(Until([&] { return signedIn == 1; }));
    std::string userId = cloud->user->userId;

    Counter* hints = Progress(5);
    auto* saver = E().CreateObject("saver")->AddComponent<account::SavingSystem>();
    // The load restores the new player's defaults first; the count earned
    // after it is what the save writes.
    ASSERT_TRUE(Until([&] { return saver->Loaded(); }));
    hints->value = 5;
    saver->Save();
    ASSERT_TRUE(Until([&] { return StoredHints(userId) == "5"; }));

    // Another device on the same account sees it.
    services::RemoteOptions phoneOptions;
    phoneOptions.url = options.serverUrl;
    phoneOptions.sessionFile = CloudTest::dir.Path() / "phone.cloud-session";
    auto phone = services::OpenRemoteConnection(phoneOptions);
    services::RemoteAuthService phoneAuth(phone);
    services::RemoteDocumentDatabase phoneDocuments(phone, phoneAuth);
    std::optional<services::Document> seen;
    bool phoneDone = false;
    engine::StartTask(SignInAndRead(&phoneAuth, &phoneDocuments, userId, &seen, &phoneDone));
    ASSERT_TRUE(Until([&] { return phoneDone; }));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->at("Hints"), Value("5"));

    // The server goes away: the save is kept on the device, and a load plays
    // on with it instead of with nothing.
    servers.back()->Stop();
    // The address stays taken (other test programs run alongside and could
    // be given the freed port), by a socket that never answers.
    SilentPort silent(port);
    auto unreachable = [&] {
        auto errors = gameLog.Texts(engine::LogLevel::Error);
        return std::count(errors.begin(), errors.end(), std::string(services::kUnreachableMessage));
    };
    auto before = unreachable();
    hints->value = 7;
    saver->Save();
    ASSERT_TRUE(Until([&] { return unreachable() > before; })); // the save's write has failed
    ASSERT_TRUE(Until([&] { return CloudController::LocalCopy(userId) && CloudController::LocalCopy(userId)->unsynced; }));
    hints->value = 0;
    saver->Load();
    ASSERT_TRUE(Until([&] { return hints->value != 0; }));
    EXPECT_EQ(hints->value, 7);
    EXPECT_EQ(StoredHints(userId), "5");

    // Back on the same address: the kept progress is written by the retry.
    silent.Close();
    serverOptions.port = port;
    StartServer(serverOptions);
    Runner().RunFor(CloudController::kRetrySeconds + 1);
    ASSERT_TRUE(Until([&] { return StoredHints(userId) == "7"; }));
    ASSERT_TRUE(Until([&] { return !CloudController::LocalCopy(userId)->unsynced; }));
}

// A server that was away at start is used once it answers, without a
// restart: "Try again" checks again.
TEST_P(ProgressTest, AServerBackAfterTheStartIsUsedOnTryAgain) {
    // Taken by a socket that never answers, so nobody else gets the port.
    SilentPort silent;
    const int port = silent.Port();
    options.serverUrl = "http://127.0.0.1:" + std::to_string(port);
    options.serverTimeout = std::chrono::milliseconds(300);
    Restart();
    CloudController* cloud = CloudController::Instance();
    int errors = 0, signInScreens = 0;
    cloud->OnError.Subscribe([&](const std::string&) { ++errors; });
    cloud->OnLogout.Subscribe([&] { ++signInScreens; });
    engine::StartTask(cloud->Initialized());
    ASSERT_TRUE(Until([&] { return errors == 1; }, 20));
    EXPECT_FALSE(cloud->initialized);

    silent.Close();
    auto serverOptions = Options();
    serverOptions.port = port;
    StartServer(serverOptions);
    engine::StartTask(cloud->TryAgain());
    ASSERT_TRUE(Until([&] { return signInScreens > 0; }, 20)) << "the first state report: the sign-in";
    EXPECT_TRUE(cloud->initialized);
    EXPECT_EQ(errors, 1);
    int signedIn = 0;
    cloud->OnLoginSuccessful.Subscribe([&] { ++signedIn; });
    engine::StartTask(cloud->Register("ann@example.com", "secret12"));
    ASSERT_TRUE(Until([&] { return signedIn == 1; }, 20));
}

INSTANTIATE_TEST_SUITE_P(Stores, ProgressTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// A server whose answers the game cannot read (a field of the wrong type, no
// JSON at all): every sign-in and registration still ends in its message.
class OddServerTest : public ::testing::Test, public support::AccountWorld {
protected:
    OddServerTest() {
        http_.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        http_.Post("/v1/sessions", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"userId": 5, "accessToken": ["x"]})", "application/json");
        });
        http_.Post("/v1/accounts", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>a proxy's page</html>", "text/html");
        });
        int port = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        options.serverUrl = "http://127.0.0.1:" + std::to_string(port);
        options.serverTimeout = std::chrono::milliseconds(2000);
        Restart();
    }
    ~OddServerTest() override {
        Stop();
        http_.stop();
        thread_.join();
    }
    httplib::Server http_;
    std::thread thread_;
};

TEST_F(OddServerTest, AnAnswerTheGameCannotReadEndsInTheMessageNotAnEndlessWait) {
    CloudController* cloud = CloudController::Instance();
    std::vector<std::string> loginFailed, registerFailed;
    cloud->OnLoginFailed.Subscribe([&](const std::string& m) { loginFailed.push_back(m); });
    cloud->OnRegisterFailed.Subscribe([&](const std::string& m) { registerFailed.push_back(m); });
    engine::StartTask(cloud->LoginWithEmail("ann@example.com", "secret12"));
    ASSERT_TRUE(support::FramesUntil(Runner(), [&] { return !loginFailed.empty(); }, 20));
    engine::StartTask(cloud->Register("ann@example.com", "secret12"));
    ASSERT_TRUE(support::FramesUntil(Runner(), [&] { return !registerFailed.empty(); }, 20));
    EXPECT_FALSE(cloud->user);
    EXPECT_EQ(loginFailed[0], "ServerError") << "shown as the server's failure, in words";
}

} // namespace
} // namespace server_test
