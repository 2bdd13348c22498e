#pragma once
// The network backend: the same services, kept by a molarion-cloud server
// (chosen by the "cloud_server" setting, e.g. "https://cloud.example:8443").
// Every request runs on the connection's own thread, one after another in
// the order they were made, with time-outs; a server that does not answer
// fails the call with Unreachable, whose text is the message the player sees.
#include "services/Auth.h"
#include "services/Documents.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace services {

struct RemoteOptions {
    std::string url; // scheme://host[:port]
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds requestTimeout{10000};
    // Where the signed-in player's refresh token is kept (owner only), so the
    // player stays signed in across restarts.
    std::filesystem::path sessionFile;
    // Certificates to trust for an https server besides the system's (a
    // private server's own authority).
    std::filesystem::path caFile;
};

// "Cannot connect to server. Please check your internet connection."
extern const char* const kUnreachableMessage;

// How a request reaches the server: HTTP(S) through sockets on the desktop
// (services/RemoteHttp.cpp), the browser's fetch in the browser build
// (services/browser/FetchTransport.cpp). Called on the connection's thread,
// one request at a time, except Close.
struct HttpAnswer {
    int status = 0;
    std::string body;
};
class RemoteTransport {
public:
    virtual ~RemoteTransport() = default;
    // One request with a JSON body (none when empty) and a bearer token (none
    // when empty); no answer when the server could not be reached or did not
    // answer in time. `repeatable`: a request the server cannot have acted
    // on twice, which may be sent again when a kept-alive connection turns
    // out closed.
    virtual std::optional<HttpAnswer> Send(const std::string& method, const std::string& path, const std::string& token,
                                           const std::string& body, bool repeatable) = 0;
    // From any thread, as the game closes: a request under way fails as if
    // the server were away, and no later one is sent.
    virtual void Close() = 0;
};
std::unique_ptr<RemoteTransport> OpenRemoteTransport(const RemoteOptions& options);

class RemoteConnection;
std::shared_ptr<RemoteConnection> OpenRemoteConnection(RemoteOptions options);
// Whether the server answers its health check; on the connection's thread.
engine::Task<bool> RemoteAnswers(std::shared_ptr<RemoteConnection> connection);

// A request of the signed-in player (the body and the answer are JSON
// texts); on the connection's thread after those asked before it. Throws
// ServiceError with the server's code.
engine::Task<std::string> RemoteRequest(std::shared_ptr<RemoteConnection> connection, std::string method,
                                        std::string path, std::string body);

class RemoteAuthService : public AuthService {
public:
    // Restores the player remembered in the session file, without a request.
    explicit RemoteAuthService(std::shared_ptr<RemoteConnection> connection);

    std::optional<User> CurrentUser() const override { return current_; }
    engine::Task<std::optional<User>> SignInWithEmail(std::string email, std::string password) override;
    engine::Task<User> CreateUserWithEmail(std::string email, std::string password) override;
    // Guests are kept on the device only: NotAvailable.
    engine::Task<User> SignInAnonymously() override;
    engine::Task<User> LinkWithEmail(std::string email, std::string password) override;
    // A Google ID token; game-services codes are NotAvailable.
    engine::Task<std::optional<User>> SignInWithCredential(Credential credential) override;
    // Forgets the player at once; the server ends the session when it answers.
    void SignOut() override;
    // The server no longer knows the session (it ran out or was ended on
    // another device): the player is signed out here too.
    void SessionEnded();

private:
    engine::Task<User> Finish(engine::Task<User> work);
    std::shared_ptr<RemoteConnection> connection_;
    std::optional<User> current_;
};

class RemoteDocumentDatabase : public DocumentDatabase {
public:
    RemoteDocumentDatabase(std::shared_ptr<RemoteConnection> connection, RemoteAuthService& auth);

    engine::Task<std::optional<Document>> Read(std::string collection, std::string id) override;
    // Sent with the revision this device last saw, so the server merges a
    // save made over another device's newer one instead of losing it.
    engine::Task<void> Write(std::string collection, std::string id, Document fields) override;
    // The server merges every write with what it holds; this gives back its answer.
    engine::Task<Document> WriteMerged(std::string collection, std::string id, Document fields) override;

private:
    // Throws the request's error; a session the server has ended signs the player out.
    void Failed(std::exception_ptr error);
    std::shared_ptr<RemoteConnection> connection_;
    RemoteAuthService& auth_;
    PendingWrites pending_; // written, not yet answered
};

} // namespace services
