// The cloud server against clients that hold connections open: slow heads
// and bodies, idle kept-alive connections, too many connections from one
// address or in all. Store-independent, so on SQLite only. Every wait below
// is a generous bound against a hang, never a measure of speed.
#include "CloudFixture.h"

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <thread>

namespace server_test {
namespace {

using Clock = std::chrono::steady_clock;

// A raw TCP connection to the server on loopback, from `from` (any
// 127.x.y.z is this machine, so tests can be several client addresses).
class RawClient {
public:
    RawClient(int port, const char* from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("cannot bind the client's address");
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~RawClient() { close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False once the server has closed the connection.
    bool Send(const std::string& text) { return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }

    // What arrives within `wait`: up to the end of one answer (by its
    // Content-Length) or until the server closes.
    std::string Answer(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        auto deadline = Clock::now() + wait;
        for (;;) {
            size_t head = in_.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t length = 0;
                if (auto at = in_.find("Content-Length: "); at != std::string::npos && at < head)
                    length = std::stoul(in_.substr(at + 16));
                if (in_.size() >= head + 4 + length) {
                    std::string answer = in_.substr(0, head + 4 + length);
                    in_.erase(0, answer.size());
                    return answer;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return Take();
            char buffer[4096];
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                return Take();
            }
            in_.append(buffer, static_cast<size_t>(n));
        }
    }
    bool Closed() const { return closed_; }

private:
    std::string Take() {
        std::string all;
        all.swap(in_);
        return all;
    }
    int fd_ = -1;
    std::string in_;
    bool closed_ = false;
};

int Status(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}
Json Body(const std::string& answer) {
    size_t head = answer.find("\r\n\r\n");
    return head == std::string::npos ? Json() : Json::parse(answer.substr(head + 4), nullptr, false);
}
const std::string kHealth = "GET /v1/health HTTP/1.1\r\nHost: cloud\r\n\r\n";

class ConnectionTest : public CloudTest {};

// However many connections one address keeps busy, a player's save is
// answered: connections wait for their requests without a request thread.
TEST_P(ConnectionTest, HostileConnectionsDoNotStallAPlayersSave) {
    struct Case {
        const char* what;
        std::string opening; // sent at once
        std::string trickle; // then every 300 ms, while the player saves
    } cases[] = {
        {"a header line now and then", "PUT /v1/documents/user/x HTTP/1.1\r\nHost: cloud\r\n", "X-Slow: 1\r\n"},
        {"a body a byte at a time",
         "PUT /v1/documents/user/x HTTP/1.1\r\nHost: cloud\r\nContent-Length: 60000\r\n\r\n{", " "},
        {"kept alive after a request, then idle", kHealth, ""},
        {"connected, never a byte", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = Options();
        options.threads = 4;
        options.keepAliveSeconds = 60; // idle connections stay as long as the test
        options.headerSeconds = 60;
        options.bodySeconds = 60;
        const int port = StartServer(options);
        std::vector<std::unique_ptr<RawClient>> hostile;
        for (int i = 0; i < 20; ++i) {
            hostile.push_back(std::make_unique<RawClient>(port));
            if (!c.opening.empty()) {
                ASSERT_TRUE(hostile.back()->Send(c.opening));
            }
        }
        if (c.opening == kHealth) {
            for (auto& h : hostile) ASSERT_EQ(Status(h->Answer()), 200);
        }
        std::atomic<bool> done{false};
        std::thread feeder([&] {
            while (!done && !c.trickle.empty()) {
                for (auto& h : hostile) h->Send(c.trickle);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        Http http(port);
        Player p = Register(http, "ann@example.com");
        Reply saved = http.Send("PUT", DocumentPath(p.userId), Json{{"fields", {{"Hints", "3"}}}}, p.access);
        done = true;
        feeder.join();
        EXPECT_EQ(saved.status, 200);
        // They were kept waiting, not dropped to make room.
        for (auto& h : hostile) EXPECT_FALSE(h->Closed());
        servers.back()->Stop();
        servers.clear();
        store.reset();
        std::filesystem::remove(dir.Path() / "cloud.sqlite");
    }
}

TEST_P(ConnectionTest, ConnectionsOverTheCapsAreRefusedAtOnce) {
    auto options = Options();
    options.threads = 1;
    options.maxConnectionsPerAddress = 3;
    options.maxConnections = 5;
    options.keepAliveSeconds = 60;
    options.headerSeconds = 60;
    const int port = StartServer(options);
    auto served = [](RawClient& client) {
        client.Send(kHealth);
        return Status(client.Answer());
    };
    auto refused = [](RawClient& client, const char* why) {
        std::string answer = client.Answer();
        EXPECT_EQ(Status(answer), 503) << why << ": " << answer;
        EXPECT_NE(answer.find("\r\nRetry-After: "), std::string::npos) << why;
        EXPECT_EQ(Body(answer).value("error", ""), "ServerError") << why;
        client.Answer(std::chrono::seconds(5));
        EXPECT_TRUE(client.Closed()) << why;
    };
    // Three from one address, kept alive after a request each.
    std::vector<std::unique_ptr<RawClient>> first;
    for (int i = 0; i < 3; ++i) {
        first.push_back(std::make_unique<RawClient>(port, "127.0.0.1"));
        ASSERT_EQ(served(*first.back()), 200);
    }
    RawClient fourth(port, "127.0.0.1");
    refused(fourth, "a fourth from one address");

    // Another address has places of its own, up to the cap in all.
    RawClient second1(port, "127.0.0.2"), second2(port, "127.0.0.2");
    EXPECT_EQ(served(second1), 200);
    EXPECT_EQ(served(second2), 200);
    RawClient third(port, "127.0.0.3");
    refused(third, "a sixth in all");

    // A closed connection frees its place (the server notices a moment later).
    first.pop_back();
    int status = 0;
    for (auto until = Clock::now() + std::chrono::seconds(10); status != 200 && Clock::now() < until;) {
        RawClient again(port, "127.0.0.1");
        status = served(again);
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
}

// A head or a body that takes too long is answered 408 and its connection
// closed, however steadily its bytes come; nothing of it is stored.
TEST_P(ConnectionTest, SlowHeadsAndBodiesTimeOut) {
    auto options = Options();
    options.headerSeconds = 1;
    options.bodySeconds = 1;
    const int port = StartServer(options);
    Http http(port);
    Player p = Register(http, "ann@example.com");
    const std::string put = "PUT " + DocumentPath(p.userId) + " HTTP/1.1\r\nHost: cloud\r\nAuthorization: Bearer " +
                            p.access + "\r\nContent-Type: application/json\r\n";
    const std::string body = R"({"fields":{"Hints":"5"}})";
    struct Case {
        const char* what;
        std::string opening, trickle;
    } cases[] = {
        {"a header line every 300 ms", put, "X-Slow: 1\r\n"},
        {"a body a byte every 300 ms", put + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + "{", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient slow(port);
        ASSERT_TRUE(slow.Send(c.opening));
        std::string answer;
        for (auto until = Clock::now() + std::chrono::seconds(15); answer.empty() && Clock::now() < until;) {
            slow.Send(c.trickle);
            answer = slow.Answer(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(Status(answer), 408) << answer;
        EXPECT_EQ(Body(answer).value("error", ""), "InvalidRequest");
        slow.Answer(std::chrono::seconds(5));
        EXPECT_TRUE(slow.Closed());
    }
    EXPECT_EQ(http.Get(DocumentPath(p.userId), p.access).status, 404);

    // The same request sent whole is served.
    RawClient whole(port);
    whole.Send(put + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(Status(whole.Answer()), 200);
}

// httplib reads a header value as a C string, so a token with bytes after a
// NUL would pass for the token before it.
TEST_P(ConnectionTest, ATokenWithBytesAfterANulIsRefused) {
    const int port = StartServer();
    Http http(port);
    Player p = Register(http, "ann@example.com");
    ASSERT_EQ(http.Send("PUT", DocumentPath(p.userId), Json{{"fields", {{"Hints", "3"}}}}, p.access).status, 200);
    auto read = [&](const std::string& token) {
        RawClient client(port);
        client.Send("GET " + DocumentPath(p.userId) + " HTTP/1.1\r\nHost: cloud\r\nAuthorization: Bearer " + token +
                    "\r\nConnection: close\r\n\r\n");
        return client.Answer();
    };
    EXPECT_EQ(Status(read(p.access)), 200);
    std::string answer = read(p.access + std::string("\0junk", 5));
    EXPECT_EQ(Status(answer), 401) << answer;
    EXPECT_EQ(Body(answer).value("error", ""), "NotSignedIn");
}

// The connection layer reads each request whole before httplib sees it:
// what it must make of the ways a request can come.
TEST_P(ConnectionTest, RequestsAreReadWholeHoweverTheyCome) {
    const int port = StartServer();
    struct Case {
        const char* what;
        std::string sent;
        std::vector<int> statuses; // the answers, in order
    } cases[] = {
        {"two requests in one send", kHealth + kHealth, {200, 200}},
        {"a body behind Expect: 100-continue",
         "POST /v1/sessions HTTP/1.1\r\nHost: cloud\r\nExpect: 100-continue\r\nContent-Length: 2\r\n", {100, 400}},
        {"a chunked body", "POST /v1/sessions HTTP/1.1\r\nHost: cloud\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         {411}},
        {"a head past 16 KiB", "GET /v1/health HTTP/1.1\r\nX-Long: " + std::string(17000, 'a') + "\r\n\r\n", {431}},
        {"a Content-Length that is no number", "POST /v1/sessions HTTP/1.1\r\nContent-Length: 2x\r\n\r\n{}", {400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(port);
        ASSERT_TRUE(client.Send(c.sent));
        for (int status : c.statuses) {
            if (status == 100) {
                // The end of the head is sent only now: the server asks for the body.
                client.Send("\r\n");
                EXPECT_EQ(client.Answer().rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u);
                client.Send("{}");
                continue;
            }
            std::string answer = client.Answer();
            EXPECT_EQ(Status(answer), status) << answer;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ConnectionTest, ::testing::Values(Backend::Sqlite), BackendName);

} // namespace
} // namespace server_test
