/*
 * Runs cloud servers inside the test process and talks to them over loopback HTTP. The test
 * parameter picks the store's backend; servers are built over that store with options that tie
 * their clock and access log to fields of the fixture. Starting a server returns its port, which a
 * client is then built with, and replies come back as a status and parsed JSON. Servers started
 * the plain way share one store object, while the other way opens a second store on the same
 * database. Server threads use fixture fields, so servers must be stopped before the fixture goes
 * away.
 */
#pragma once
// The cloud server in this process on a loopback port, on a fresh store of
// the backend the test is instantiated with (SQLite file or a new database
// in the program's PostgreSQL cluster), and a plain HTTP client to it.
#include "PgCluster.h"
#include "services/ServicesFixture.h"
#include "server/Server.h"
#include "server/Store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server_test {

using Json = nlohmann::json;

enum class Backend { Sqlite, Postgres };

// Names the instantiated tests; gtest takes only letters, digits and underscores here, hence no
// spaces or hyphens.
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

// A port on loopback that takes connections into its backlog and never
// answers: a server that has hung. Closing it frees the port.
class SilentPort {
public:
    // With port 0 the kernel picks a free port; a given number takes over that very port, for
    // instance one a stopped server had.
    SilentPort(int port = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        // Must come before bind, or a port with connections still in TIME_WAIT could be refused.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen on loopback");
        // Reads the bound address back, since with port 0 the number is known only after bind.
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { Close(); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int Port() const { return port_; }
    // May be called twice: the descriptor is set to -1, so the destructor does not close a number
    // the process has since reused.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct Reply {
    int status = 0; // 0: no answer
    Json body;
    // The object check comes first because value() throws on any other JSON type, including the
    // null body of a request without an answer.
    std::string Error() const { return body.is_object() ? body.value("error", "") : ""; }
};

class Http {
public:
    explicit Http(int port) : client_("127.0.0.1", port) {
        client_.set_connection_timeout(5);
        client_.set_read_timeout(10);
        client_.set_tcp_nodelay(true);
    }
    Reply Get(const std::string& path, const std::string& token = "") { return Raw("GET", path, "", token); }
    Reply Delete(const std::string& path, const std::string& token = "") { return Raw("DELETE", path, "", token); }
    // Any method other than GET, DELETE and PUT goes out as POST, and a body given with GET or
    // DELETE is dropped.
    Reply Raw(const std::string& method, const std::string& path, const std::string& body,
              const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result r = method == "GET"      ? client_.Get(path.c_str(), headers)
                            : method == "DELETE" ? client_.Delete(path.c_str(), headers)
                            : method == "PUT"    ? client_.Put(path.c_str(), headers, body, "application/json")
                                                 : client_.Post(path.c_str(), headers, body, "application/json");
        Reply reply;
        if (!r) return reply;
        reply.status = r->status;
        // With exceptions off, an empty or non-JSON body becomes a discarded value, for which
        // Error() gives "".
        reply.body = Json::parse(r->body, nullptr, false);
        return reply;
    }
    Reply Send(const std::string& method, const std::string& path, const Json& body, const std::string& token = "") {
        return Raw(method, path, body.dump(), token);
    }

private:
    httplib::Client client_;
};

class CloudTest : public ::testing::TestWithParam<Backend> {
protected:
    std::shared_ptr<server::Store> OpenStore() {
        if (GetParam() == Backend::Sqlite) return server::OpenSqliteStore((dir.Path() / "cloud.sqlite").string());
        // Made once per test and kept, so a second call opens the same database rather than a new,
        // empty one.
        if (connection.empty()) connection = PgCluster::Shared().NewDatabase();
        return server::OpenPostgresStore(connection, 4);
    }

    server::ServerOptions Options() {
        server::ServerOptions options;
        options.threads = 4;
        options.keepAliveSeconds = 1; // idle kept-alive connections close soon
        // The cheapest password hashing libsodium allows keeps tests that register many accounts
        // quick.
        options.passwordOps = crypto_pwhash_OPSLIMIT_MIN;
        options.passwordMemory = crypto_pwhash_MEMLIMIT_MIN;
        // Time moves only when a test changes the field, so expiry can be tested without waiting.
        options.clock = [this] { return now.load(); };
        options.accessLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        return options;
    }

    // A server on the test's store; its port.
    int StartServer(server::ServerOptions options) {
        if (!store) store = OpenStore();
        servers.push_back(std::make_unique<server::CloudServer>(store, std::move(options)));
        return servers.back()->Start();
    }
    int StartServer() { return StartServer(Options()); }
    // A server with its own connections to the same database, as a second
    // process would have.
    int StartServerOnItsOwnStore(server::ServerOptions options) {
        if (!store) store = OpenStore();
        servers.push_back(std::make_unique<server::CloudServer>(OpenStore(), std::move(options)));
        return servers.back()->Start();
    }

    struct Player {
        std::string userId, access, refresh;
    };
    // A refusal is recorded as a failure but does not stop the test; the caller then gets a player
    // with empty strings.
    Player Register(Http& http, const std::string& email, const std::string& password = "secret1") {
        Reply r = http.Send("POST", "/v1/accounts", Json{{"email", email}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r.body.dump();
        if (r.status != 200) return {};
        return Player{r.body["userId"], r.body["accessToken"], r.body["refreshToken"]};
    }
    static std::string DocumentPath(const std::string& userId) { return "/v1/documents/user/" + userId; }

    // Members are destroyed in reverse order, log and mutex before the servers, so servers must
    // stop here. An override in a derived fixture has to call this one.
    void TearDown() override {
        for (auto& s : servers) s->Stop();
    }

    // Declared first and so destroyed last: the folder outlives the store whose SQLite file lies
    // in it.
    support::TempFolder dir{"molarion-services"};
    std::string connection;
    std::atomic<int64_t> now{1'800'000'000};
    std::shared_ptr<server::Store> store;
    std::vector<std::unique_ptr<server::CloudServer>> servers;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace server_test
