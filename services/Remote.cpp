/*
 * Runs sign-in and document storage against the cloud server through one connection that owns a
 * single worker thread. Service calls wrap their HTTP work in a job, queue it with Call or Post,
 * and await the result; the worker runs jobs one at a time in the order queued. The session tokens
 * and document revisions belong to that thread and need no lock, while the queue and the closing
 * flag are shared under a mutex. Access tokens are renewed inside Send, and a session that can no
 * longer be renewed signs the player out through the document database's failure path.
 */
#include "services/Remote.h"

#include "engine/Log.h"
#include "services/Passwords.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace services {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const char* const kUnreachableMessage = "Cannot connect to server. Please check your internet connection.";

namespace {

// The refresh token outlives a run of the game in the session file; the access token is kept in
// memory alone, so a session loaded from disk starts with it blank.
struct Session {
    std::string userId, email, access, refresh;
};

// Gives a lost answer and a connection that is closing the same error, so callers handle both as
// the server being away.
[[noreturn]] void Unreachable() { throw ServiceError(ErrorCode::Unreachable, kUnreachableMessage); }

} // namespace

class RemoteConnection {
public:
    explicit RemoteConnection(RemoteOptions options)
        : options_(std::move(options)), transport_(OpenRemoteTransport(options_)) {
        // Must come before the thread starts: session_ has no lock and belongs to the worker from
        // then on.
        LoadSession();
        worker_ = std::thread([this] { Work(); });
    }
    ~RemoteConnection() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so the worker cannot test the flag, miss the change and then
            // sleep through the wake-up below.
            closed_ = true;
        }
        // A request under way is cut off rather than waited out: the game
        // quits at once, and the request fails as the server being away.
        transport_->Close();
        wake_.notify_all();
        // The worker first drains the queue, failing what is left, so jobs holding a plain pointer
        // to this connection finish before its members are destroyed. Joining also means the last
        // owner must not let go on the worker thread itself.
        worker_.join();
    }
    RemoteConnection(const RemoteConnection&) = delete;
    RemoteConnection& operator=(const RemoteConnection&) = delete;

    // `work` on the connection's thread after everything asked before it.
    template <class T> engine::Task<T> Call(std::function<T()> work) {
        // The job keeps its own copy of the source, through which the worker hands the result to
        // the coroutine waiting below. Whatever the work throws travels the same way, so an
        // exception never escapes into the worker's loop.
        engine::TaskSource<T> source;
        Post([source, work = std::move(work)](bool open) mutable {
            try {
                if (!open) Unreachable();
                source.SetResult(work());
            } catch (...) {
                source.SetException(std::current_exception());
            }
        });
        co_return co_await source;
    }
    // Queues an item, or, once the connection is closed, runs it at once on the caller's thread
    // with false. Either way the item is run, so a waiting task is not left without an answer.
    void Post(std::function<void(bool)> item) {
        {
            std::lock_guard lock(mutex_);
            if (!closed_) {
                queue_.push_back(std::move(item));
                // A moved-from std::function has no guaranteed state; clearing it makes the test
                // below mean "was not queued".
                item = nullptr;
            }
        }
        // Runs outside the lock, because an item that posts another would otherwise deadlock on
        // the mutex.
        if (item) item(false);
        wake_.notify_one();
    }

    // --- on the connection's thread ---

    // The answer's JSON; a refusal as ServiceError with the server's code.
    Json Send(const std::string& method, const std::string& path, const Json* body, bool signedIn) {
        // A signed-in request is tried at most twice. With no access token yet, as after a
        // restart, it renews first; if the server then says the session expired, it renews and
        // sends once more. A second refusal, or a failed renewal, goes to the caller.
        if (signedIn) {
            if (!session_) throw ServiceError(ErrorCode::NotSignedIn, "No player is signed in");
            if (session_->access.empty()) RefreshSession();
            try {
                return Exchange(method, path, body, session_->access);
            } catch (const ServiceError& e) {
                if (e.Code() != ErrorCode::SessionExpired) throw;
            }
            RefreshSession();
            return Exchange(method, path, body, session_->access);
        }
        return Exchange(method, path, body, "");
    }

    // Starts a session from a sign-in's answer.
    User Begin(const Json& answer) {
        session_ = Session{answer.value("userId", ""), answer.value("email", ""), answer.value("accessToken", ""),
                           answer.value("refreshToken", "")};
        if (session_->userId.empty()) throw ServiceError(ErrorCode::ServerError, "The server's answer has no user");
        SaveSession();
        return ToUser();
    }
    // Forgets the session in memory and on disk. The revisions go with it, so the next player's
    // writes do not build on numbers learnt for this one. It may run twice in a row, since a
    // missing file is ignored.
    void End() {
        session_.reset();
        revisions_.clear();
        std::error_code ec;
        fs::remove(options_.sessionFile, ec);
    }
    // Goes straight to the transport, so an unreachable server gives false here instead of an
    // exception, and no session is needed.
    bool Answers() {
        auto answer = transport_->Send("GET", "/v1/health", "", "", true);
        return answer && answer->status == 200;
    }

    // A document not seen before starts at revision 0, because the map creates the entry. The
    // reference dies when End clears the map, so it must not be used after a Send that threw.
    int64_t& Revision(const std::string& collection, const std::string& id) { return revisions_[{collection, id}]; }

    // The remembered player at start (before the thread runs).
    std::optional<User> Remembered() const { return session_ ? std::optional<User>(ToUser()) : std::nullopt; }

private:
    User ToUser() const { return User{session_->userId, "", session_->email, false}; }

    Json Exchange(const std::string& method, const std::string& path, const Json* body, const std::string& token) {
        std::string text = body ? body->dump() : std::string();
        // Not a registration, which may have been made before the answer was lost.
        std::optional<HttpAnswer> r = transport_->Send(method, path, token, text, path != "/v1/accounts");
        if (body) sodium_memzero(text.data(), text.size()); // it may hold a password
        if (!r) Unreachable();
        // Parses without exceptions: a body that is not JSON, such as a proxy's error page,
        // becomes a discarded value that fails the is_object tests.
        Json answer = Json::parse(r->body, nullptr, false);
        if (r->status == 200 && answer.is_object()) return answer;
        std::string name = answer.is_object() ? answer.value("error", "") : "";
        std::string message = answer.is_object() ? answer.value("message", "") : "";
        auto code = ErrorCodeNamed(name);
        // When the error name is not a known one, the status decides: 503 becomes ServerError and
        // 404 becomes InvalidRequest, each with the status number in its message.
        if (!code) {
            code = r->status >= 500 ? ErrorCode::ServerError : ErrorCode::InvalidRequest;
            message = "The server answered " + std::to_string(r->status);
        }
        throw ServiceError(*code, message);
    }

    // Trades the refresh token for a new pair. It sends an empty access token and calls Exchange
    // rather than Send, which would lead back here. The caller must have checked that a session
    // exists.
    void RefreshSession() {
        Json body{{"refreshToken", session_->refresh}};
        Json answer;
        try {
            answer = Exchange("POST", "/v1/sessions/refresh", &body, "");
        } catch (const ServiceError& e) {
            // Only a refusal of the token itself ends the session; an unreachable server leaves it
            // in place, so a player who is offline stays remembered.
            if (e.Code() == ErrorCode::SessionExpired || e.Code() == ErrorCode::NotSignedIn) End();
            throw;
        }
        session_->access = answer.value("accessToken", "");
        session_->refresh = answer.value("refreshToken", "");
        SaveSession(); // the old refresh token no longer works
    }

    // A missing file simply means nobody is signed in. The user id and refresh token must both be
    // strings, as neither can be recovered without a new sign-in.
    void LoadSession() {
        std::ifstream in(options_.sessionFile, std::ios::binary);
        if (!in) return;
        Json saved = Json::parse(in, nullptr, false);
        if (saved.is_discarded() || !saved.is_object() || !saved.contains("userId") || !saved["userId"].is_string() ||
            !saved.contains("refreshToken") || !saved["refreshToken"].is_string()) {
            engine::Log::Warning("The cloud session file cannot be read; nobody is signed in");
            return;
        }
        session_ = Session{saved["userId"], saved.value("email", ""), "", saved["refreshToken"]};
    }

    void SaveSession() {
        if (options_.sessionFile.empty()) return;
        std::error_code ec;
        if (options_.sessionFile.has_parent_path()) fs::create_directories(options_.sessionFile.parent_path(), ec);
        // Writes beside the real file and renames over it at the end, so a write that fails
        // halfway leaves the previous session file whole.
        fs::path temp = options_.sessionFile.string() + ".new";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            // Narrowed to the owner before the refresh token is written into the file.
            fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
            out << Json{{"userId", session_->userId}, {"email", session_->email}, {"refreshToken", session_->refresh}}
                       .dump();
            if (!out.flush()) {
                engine::Log::Warning("Cannot write the cloud session file; the player will not be remembered");
                return;
            }
        }
        fs::rename(temp, options_.sessionFile, ec);
    }

    // The worker's loop. Jobs run with the mutex released, so other threads can queue more, and
    // the destructor can close the transport, while a request is under way.
    void Work() {
        for (;;) {
            std::function<void(bool)> item;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return closed_ || !queue_.empty(); });
                // The wait ends with an empty queue only when the connection is closed, so this is
                // the thread's one way out, reached after the remaining items are failed.
                if (queue_.empty()) return;
                item = std::move(queue_.front());
                queue_.pop_front();
                if (closed_) {
                    lock.unlock();
                    item(false); // the game is closing: nothing more is sent
                    continue;
                }
            }
            item(true);
        }
    }

    RemoteOptions options_;
    std::unique_ptr<RemoteTransport> transport_;
    std::optional<Session> session_; // the thread's, once it runs
    std::map<std::pair<std::string, std::string>, int64_t> revisions_;
    // Guards queue_ and closed_, nothing else.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(bool)>> queue_;
    bool closed_ = false;
    std::thread worker_;
};

std::shared_ptr<RemoteConnection> OpenRemoteConnection(RemoteOptions options) {
    return std::make_shared<RemoteConnection>(std::move(options));
}

engine::Task<bool> RemoteAnswers(std::shared_ptr<RemoteConnection> connection) {
    // The coroutine's own shared_ptr keeps the connection alive while it waits. The job takes a
    // plain pointer, because a shared one could make the worker drop the last reference and then
    // join itself.
    RemoteConnection* c = connection.get();
    std::function<bool()> ask = [c] { return c->Answers(); };
    co_return co_await c->Call<bool>(std::move(ask));
}

engine::Task<std::string> RemoteRequest(std::shared_ptr<RemoteConnection> connection, std::string method,
                                        std::string path, std::string body) {
    RemoteConnection* c = connection.get();
    // Sent as the signed-in player; an empty body text sends no body at all.
    std::function<std::string()> send = [c, method, path, body] {
        Json json = body.empty() ? Json() : Json::parse(body, nullptr, false);
        return c->Send(method, path, body.empty() ? nullptr : &json, true).dump();
    };
    co_return co_await c->Call<std::string>(std::move(send));
}

// --- authentication ---

RemoteAuthService::RemoteAuthService(std::shared_ptr<RemoteConnection> connection)
    : connection_(std::move(connection)), current_(connection_->Remembered()) {}

// Completes a sign-in or registration. If the work fails, the exception leaves at the first line,
// so the current player stays as before and no listener is told. The player is set before the
// notification so listeners read the new one.
engine::Task<User> RemoteAuthService::Finish(engine::Task<User> work) {
    User user = co_await work;
    current_ = user;
    NotifyStateChanged();
    co_return user;
}

engine::Task<std::optional<User>> RemoteAuthService::SignInWithEmail(std::string email, std::string password) {
    RemoteConnection* c = connection_.get();
    // A malformed address throws here, before anything is queued for the server.
    Json body{{"email", NormaliseEmail(email)}, {"password", std::move(password)}};
    std::function<User()> signIn = [c, body] { return c->Begin(c->Send("POST", "/v1/sessions", &body, false)); };
    engine::Task<User> finish = Finish(c->Call<User>(std::move(signIn)));
    User user = co_await finish;
    co_return user;
}

engine::Task<User> RemoteAuthService::CreateUserWithEmail(std::string email, std::string password) {
    RemoteConnection* c = connection_.get();
    // Checked before queueing, so a short password never costs a request; signing in makes no such
    // check.
    CheckPasswordStrength(password);
    Json body{{"email", NormaliseEmail(email)}, {"password", std::move(password)}};
    std::function<User()> create = [c, body] { return c->Begin(c->Send("POST", "/v1/accounts", &body, false)); };
    engine::Task<User> finish = Finish(c->Call<User>(std::move(create)));
    co_return co_await finish;
}

engine::Task<User> RemoteAuthService::SignInAnonymously() {
    throw ServiceError(ErrorCode::NotAvailable, "Guest play is kept on this device; sign in to play on the cloud");
    // Not reached, but a co_return makes this function a coroutine, so the refusal arrives through
    // the task like other failures.
    co_return User{};
}

engine::Task<User> RemoteAuthService::LinkWithEmail(std::string, std::string) {
    throw ServiceError(ErrorCode::NotAvailable, "Guest play is kept on this device; sign in to play on the cloud");
    co_return User{};
}

engine::Task<std::optional<User>> RemoteAuthService::SignInWithCredential(Credential credential) {
    // Google is the only provider exchanged for a session here; another kind is refused without
    // contacting the server.
    if (credential.provider != Credential::Provider::Google)
        throw ServiceError(ErrorCode::NotAvailable, "Game-services sign-in is not available on this device");
    RemoteConnection* c = connection_.get();
    Json body{{"idToken", std::move(credential.token)}};
    std::function<User()> signIn = [c, body] {
        return c->Begin(c->Send("POST", "/v1/sessions/google", &body, false));
    };
    engine::Task<User> finish = Finish(c->Call<User>(std::move(signIn)));
    User user = co_await finish;
    co_return user;
}

// Clears the player at once, while the server call and the clearing of the tokens wait their turn.
// Requests queued earlier still go out with the old session, and a sign-in started later runs
// after End, so its new session is not wiped.
void RemoteAuthService::SignOut() {
    RemoteConnection* c = connection_.get();
    // The server is told in turn; if it cannot be reached the session still
    // ends here, and its tokens expire there.
    c->Post([c](bool open) {
        if (open) {
            try {
                c->Send("DELETE", "/v1/sessions", nullptr, true);
            } catch (const ServiceError& e) {
                engine::Log::Warning(std::string("The server did not hear of the sign-out: ") + e.Name());
            }
        }
        // Also runs when the connection is closing, so quitting straight after signing out does
        // not leave the player remembered.
        c->End();
    });
    if (!current_) return;
    current_.reset();
    NotifyStateChanged();
}

// For a session the server has already refused, so no DELETE is sent. The check on current_ lets
// several requests that fail together sign out and notify once.
void RemoteAuthService::SessionEnded() {
    if (!current_) return;
    engine::Log::Info("The cloud server ended the session; signed out");
    connection_->Post([c = connection_.get()](bool) { c->End(); });
    current_.reset();
    NotifyStateChanged();
}

// --- documents ---

RemoteDocumentDatabase::RemoteDocumentDatabase(std::shared_ptr<RemoteConnection> connection, RemoteAuthService& auth)
    : connection_(std::move(connection)), auth_(auth) {}

// Always throws: the error is passed on unchanged, after signing the player out if it says the
// session is gone. Other errors, such as an unreachable server, leave the player signed in.
void RemoteDocumentDatabase::Failed(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ServiceError& e) {
        if (e.Code() == ErrorCode::SessionExpired || e.Code() == ErrorCode::NotSignedIn) auth_.SessionEnded();
        throw;
    }
}

engine::Task<std::optional<Document>> RemoteDocumentDatabase::Read(std::string collection, std::string id) {
    CheckOwnDocument(auth_, id);
    // A write still on its way is newer than what the server holds, so its fields are the answer
    // and no request is made.
    if (const Document* pending = pending_.Find(collection, id)) co_return *pending;
    RemoteConnection* c = connection_.get();
    std::function<std::optional<Document>()> read = [c, collection, id]() -> std::optional<Document> {
        Json answer;
        try {
            answer = c->Send("GET", "/v1/documents/" + collection + "/" + id, nullptr, true);
        } catch (const ServiceError& e) {
            if (e.Code() == ErrorCode::UserNotFound) return std::nullopt; // no document yet
            throw;
        }
        if (!answer.contains("fields") || !answer["fields"].is_object() || !answer.contains("revision") ||
            !answer["revision"].is_number_integer())
            throw ServiceError(ErrorCode::ServerError, "The server's document cannot be read");
        // Remembered as the base for the next write of this document.
        c->Revision(collection, id) = answer["revision"].get<int64_t>();
        return DecodeDocument(answer["fields"].dump());
    };
    std::exception_ptr error;
    try {
        co_return co_await c->Call<std::optional<Document>>(std::move(read));
    } catch (...) {
        error = std::current_exception();
    }
    Failed(error);
    // Not reached, since Failed throws.
    co_return std::nullopt;
}

engine::Task<void> RemoteDocumentDatabase::Write(std::string collection, std::string id, Document fields) {
    co_await WriteMerged(std::move(collection), std::move(id), std::move(fields));
}

// Keeps the fields as pending from before the request is queued until it has succeeded or failed,
// so reads in between see them. Encoding comes first: if it throws, no pending entry is left
// behind.
engine::Task<Document> RemoteDocumentDatabase::WriteMerged(std::string collection, std::string id, Document fields) {
    CheckOwnDocument(auth_, id);
    Json content = Json::parse(EncodeDocument(fields)); // refuses what a document cannot hold, before sending
    uint64_t sequence = pending_.Begin(collection, id, std::move(fields));
    RemoteConnection* c = connection_.get();
    std::function<Document()> write = [c, collection, id, content] {
        // Looked up when the job runs, not when it is queued. Of two writes queued together at
        // revision 7, the first may be answered with 8, and the second then sends 8 as its base
        // instead of a stale 7.
        int64_t& revision = c->Revision(collection, id);
        Json body{{"fields", content}, {"baseRevision", revision}};
        Json answer = c->Send("PUT", "/v1/documents/" + collection + "/" + id, &body, true);
        if (answer.contains("revision") && answer["revision"].is_number_integer())
            revision = answer["revision"].get<int64_t>();
        // The server answers with the document as it now stands (merged with
        // what other devices saved); an older server sends only the revision.
        if (answer.contains("fields") && answer["fields"].is_object()) return DecodeDocument(answer["fields"].dump());
        return DecodeDocument(content.dump());
    };
    std::exception_ptr error;
    Document stored;
    try {
        stored = co_await c->Call<Document>(std::move(write));
    } catch (...) {
        error = std::current_exception();
    }
    // Must run on failure too, before Failed throws; otherwise later reads would go on returning
    // fields that were not stored.
    pending_.End(collection, id, sequence);
    if (error) Failed(error);
    co_return stored;
}

} // namespace services
