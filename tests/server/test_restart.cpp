// The real molarion-cloud in a child process: killed in the middle of a
// stream of writes and started again, every write it acknowledged is there
// and no document is torn; on a small stack, a hostile document cannot stop it.
#include "CloudFixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace server_test {
namespace {

// The real program in a child process; its port from its first line.
class CloudProcess {
public:
    // `stackBytes`: the child's stack limit, which its threads' stacks follow (0: as it is).
    explicit CloudProcess(std::vector<std::string> args, rlim_t stackBytes = 0) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (stackBytes > 0) {
                rlimit limit{stackBytes, stackBytes};
                setrlimit(RLIMIT_STACK, &limit);
            }
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(MOLARION_CLOUD_BINARY)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(MOLARION_CLOUD_BINARY, argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[256] = {};
        if (!fgets(line, sizeof line, in)) throw std::runtime_error("molarion-cloud did not start");
        fclose(in); // the access log is off, nothing more comes
        std::string text = line;
        auto colon = text.find(':', text.find("listening on"));
        port_ = std::stoi(text.substr(colon + 1));
    }
    ~CloudProcess() { Kill(); }
    int Port() const { return port_; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

class RestartTest : public CloudTest {
protected:
    std::vector<std::string> Args() {
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--access-log", "none", "--password-cost", "minimum",
                                      "--threads", "4"};
        if (GetParam() == Backend::Sqlite) {
            args.insert(args.end(), {"--sqlite", (dir.Path() / "cloud.sqlite").string()});
        } else {
            if (connection.empty()) connection = PgCluster::Shared().NewDatabase();
            args.insert(args.end(), {"--postgres", connection});
        }
        return args;
    }
};

// Write n: "Hints" is n and "Passed" is 0..n-1, so a torn document shows.
// The n-th save of a player: every earlier one's progress and one more.
Json Progress(int n) {
    Json passed = Json::array();
    std::string stages;
    for (int i = 0; i < n; ++i) {
        passed.push_back(i);
        stages += std::to_string(i) + "-";
    }
    return Json{{"Hints", std::to_string(n)}, {"Passed", passed}, {"passed", stages}};
}

TEST_P(RestartTest, KilledDuringWritesKeepsEveryAcknowledgedWrite) {
    auto cloud = std::make_unique<CloudProcess>(Args());
    Http http(cloud->Port());
    Player p = Register(http, "ann@example.com");
    std::atomic<int> acknowledged{0};
    std::atomic<int64_t> ackedRevision{0};
    std::thread writer([&] {
        Http w(cloud->Port());
        for (int n = 1; n < 100000; ++n) {
            Reply r = w.Send("PUT", DocumentPath(p.userId), Json{{"fields", Progress(n)}, {"baseRevision", n - 1}},
                             p.access);
            if (r.status != 200) return; // the server is gone
            ackedRevision = r.body["revision"].get<int64_t>();
            acknowledged = n;
        }
    });
    while (acknowledged < 150) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cloud->Kill();
    writer.join();
    int last = acknowledged;

    cloud = std::make_unique<CloudProcess>(Args());
    Http after(cloud->Port());
    Reply r = after.Get(DocumentPath(p.userId), p.access); // the session outlives the process
    ASSERT_EQ(r.status, 200) << r.body.dump();
    int n = std::stoi(r.body["fields"]["Hints"].get<std::string>());
    // The write in flight at the kill may or may not have landed.
    EXPECT_TRUE(n == last || n == last + 1) << n << " after " << last << " acknowledged";
    EXPECT_GE(r.body["revision"].get<int64_t>(), ackedRevision.load());
    EXPECT_EQ(r.body["fields"], Progress(n));
}

// A document nested 32,000 deep fits the default body limit; with 1 MiB
// stacks for its threads the server refuses it and goes on serving.
TEST_P(RestartTest, ADocumentNestedThousandsDeepCannotStopIt) {
    CloudProcess cloud(Args(), 1 << 20);
    Http http(cloud.Port());
    Player p = Register(http, "ann@example.com");
    const std::string deep = "{\"fields\":{\"x\":" + std::string(32000, '[') + std::string(32000, ']') + "}}";
    ASSERT_LT(deep.size(), 64u * 1024);
    Reply refused = http.Raw("PUT", DocumentPath(p.userId), deep, p.access);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.Error(), "InvalidRequest");
    Reply after =
        http.Send("PUT", DocumentPath(p.userId), Json{{"fields", {{"Hints", "1"}}}, {"baseRevision", 0}}, p.access);
    EXPECT_EQ(after.status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, RestartTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
} // namespace server_test
