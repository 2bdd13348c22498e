#pragma once
// molarion-cloud: accounts, sessions and each player's documents over HTTP
// (HTTPS when a certificate is configured). JSON in, JSON out; errors are
// {"error": <name>, "message": <text>} with the names of services::ErrorCode.
//
//   GET    /v1/health
//   POST   /v1/accounts                 {email, password}   -> session
//   POST   /v1/sessions                 {email, password}   -> session
//   POST   /v1/sessions/google          {idToken}           -> session
//   POST   /v1/sessions/refresh         {refreshToken}      -> session
//   DELETE /v1/sessions                 (the bearer's session ends)
//   GET    /v1/documents/user/<id>      -> {revision, fields}
//   PUT    /v1/documents/user/<id>      {fields, baseRevision} -> {revision, fields, merged}
//
// A session is {userId, email, accessToken, refreshToken, expiresIn}. The
// user is always the bearer token's; a document ID that is not theirs is
// refused. Classes, assignments and the teacher's page: server/Classroom.h;
// the game's page at /play: server/PlayPage.h.
#include "server/IdToken.h"
#include "server/Store.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace server {

struct RateLimit {
    int64_t attempts; // allowed per window
    int64_t windowSeconds;
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port
    std::string certificateFile, privateKeyFile; // both set: HTTPS
    int threads = 16;
    size_t maxBodyBytes = 64 * 1024;
    // A stored document, merges included, stays within these (413 otherwise):
    // merging keeps every field either side wrote, so stale writes could grow it.
    size_t maxDocumentBytes = 256 * 1024;
    size_t maxDocumentFields = 256;
    // Connections wait for their requests outside the request threads; a
    // request thread is taken only by a request that has fully arrived.
    // Connections over a cap are answered 503 (Retry-After) and closed.
    int maxConnectionsPerAddress = 64; // a school behind one address needs more
    int maxConnections = 512;
    int headerSeconds = 10;   // from a request's first byte to its head's end (408 after)
    int bodySeconds = 20;     // from the head's end to the body's end (408 after)
    int keepAliveSeconds = 5; // an idle kept-alive connection is closed after this
    int64_t accessSeconds = 3600;
    int64_t refreshSeconds = 30 * 86400;
    // Argon2id cost; libsodium's interactive level unless lowered (tests).
    unsigned long long passwordOps = 0;
    size_t passwordMemory = 0;
    RateLimit signInPerAddress{10, 300};
    RateLimit signInPerClient{60, 60};
    RateLimit registerPerClient{20, 3600};
    // Tries of a class's join code, right or wrong: a few per player, more
    // per client address (a school's pupils may share one).
    RateLimit joinPerPlayer{5, 900};
    RateLimit joinPerClient{60, 900};
    std::optional<OidcProvider> google;
    // The built game for the browser, served at /play (server/PlayPage.h);
    // empty: no /play.
    std::filesystem::path playFolder;
    // One line per request: never a token, password, code or body.
    std::function<void(const std::string&)> accessLog;
    // Unix seconds; tests move it.
    std::function<int64_t()> clock;
};

class CloudServer {
public:
    CloudServer(std::shared_ptr<Store> store, ServerOptions options);
    ~CloudServer();
    CloudServer(const CloudServer&) = delete;
    CloudServer& operator=(const CloudServer&) = delete;

    // Binds the address; the port it got. Throws StoreError-free
    // std::runtime_error when it cannot bind.
    int Bind();
    // Serves until Stop (blocking).
    void Serve();
    // Bind and serve on a thread of its own.
    int Start();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
};

} // namespace server
