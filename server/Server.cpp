/*
 * Answers the HTTP interface for accounts, sessions and players' documents, and keeps lasting
 * state in the Store. Routes ties paths to Impl methods through Wrap, which turns the returned
 * Json into a 200 and a thrown Refusal into an error answer. Registration and sign-in count
 * attempts through Limit, and the document handlers find the player through Bearer. The
 * constructor fills in default options, builds the guarded server and registers the routes last,
 * since they read the stored options. After that Bind has to come before Serve; Start does both,
 * with Serve on its own thread, and Stop ends it.
 */
#include "server/Server.h"

#include "server/Classroom.h"
#include "server/Connections.h"
#include "server/PlayPage.h"
#include "server/Refusal.h"

#include "services/Errors.h"
#include "services/Merge.h"
#include "services/Passwords.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <vector>

namespace server {

using Json = nlohmann::json;
using services::ErrorCode;

namespace {

// A refusal that becomes the response: status and error name.
using Refusal = HttpRefusal;

[[noreturn]] void Refuse(int status, ErrorCode code, std::string message) {
    throw Refusal{status, code, std::move(message)};
}

std::string RandomToken() {
    unsigned char raw[32]; // 256 bits
    randombytes_buf(raw, sizeof raw);
    // 32 bytes become 43 characters with no padding, from an alphabet that fits a header or URL
    // unescaped; the length macro adds the closing NUL.
    char out[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    return out;
}

std::string RandomUserId() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

// Tokens are 256 random bits, so a plain hash keeps the stored copy useless.
std::string TokenHash(const std::string& token) {
    // The hash has no key or salt, so the same token gives the same 64 hex digits and can be
    // looked up by them. A different function here would end the stored sessions.
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

Json ParseObject(const std::string& body) {
    // The false turns exceptions off: bad JSON comes back as a discarded value and gets a 400,
    // where a parse exception would end as Wrap's 500.
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded()) Refuse(400, ErrorCode::InvalidRequest, "The body is not JSON");
    if (!json.is_object()) Refuse(400, ErrorCode::InvalidRequest, "The body is not a JSON object");
    return json;
}

std::string TextField(const Json& json, const char* name) {
    auto it = json.find(name);
    if (it == json.end() || !it->is_string())
        Refuse(400, ErrorCode::InvalidRequest, std::string("\"") + name + "\" must be a text");
    return it->get<std::string>();
}

// Whether `json` nests deeper than `limit` lists and objects, walked with a
// stack of its own: a hostile document may be nested thousands deep.
bool NestedDeeperThan(const Json& json, size_t limit) {
    // The number beside each value is how many lists and objects enclose it. With limit 1,
    // {"a":[]} is too deep: the outer object makes level 1, the list inside level 2.
    std::vector<std::pair<const Json*, size_t>> pending{{&json, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth + 1 > limit) return true;
        for (const auto& item : *node) pending.emplace_back(&item, depth + 1);
    }
    return false;
}

bool IsInt32(const Json& v) {
    // Unsigned values are tested first, since is_number_integer is true for them too and one above
    // the int64 range would turn negative when read as signed. 2147483647 passes, 2147483648
    // doesn't, and 1.0 is a float and fails.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max());
    if (!v.is_number_integer()) return false;
    int64_t n = v.get<int64_t>();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

// The fields of a player's document: the progress fields have their types;
// others may be any JSON but not deeply nested.
void CheckFields(const Json& fields) {
    if (!fields.is_object()) Refuse(400, ErrorCode::InvalidRequest, "\"fields\" must be an object");
    auto wrong = [](const std::string& name, const char* wanted) {
        Refuse(400, ErrorCode::InvalidRequest, "\"" + name + "\" must be " + wanted);
    };
    for (const auto& [name, value] : fields.items()) {
        if (name.empty()) Refuse(400, ErrorCode::InvalidRequest, "A field needs a name");
        if (name == "Passed" || name == "Opened") {
            if (!value.is_array()) wrong(name, "a list of integers");
            for (const auto& item : value)
                if (!IsInt32(item)) wrong(name, "a list of integers");
        } else if (name == "Hints") {
            // A count may come as digits or as a number. Nine digits end at 999999999, which fits
            // an int32; "-1", "1.5" and an empty text are refused.
            bool digits = value.is_string() && !value.get<std::string>().empty() &&
                          value.get<std::string>().find_first_not_of("0123456789") == std::string::npos &&
                          value.get<std::string>().size() <= 9;
            if (!digits && !(IsInt32(value) && value.get<int64_t>() >= 0)) wrong(name, "a count");
        } else if (name == "Level") {
            if (!IsInt32(value)) wrong(name, "an integer");
        } else if (name == "passed") {
            if (!value.is_string()) wrong(name, "a text");
        }
    }
    // The fields object itself is level 1, so a field's value may add seven more. The bound also
    // keeps the recursive dump() of the document shallow.
    if (NestedDeeperThan(fields, 8)) Refuse(400, ErrorCode::InvalidRequest, "The document is nested too deeply");
}

std::string Now8601() { return Utc8601(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())); }

} // namespace

// One object shared by the request threads. The constructor sets the pointers and options before
// serving begins and they are only read afterwards; what changes later is lastSweep, which is
// atomic, and the log, which logMutex guards.
struct CloudServer::Impl {
    std::shared_ptr<Store> store;
    ServerOptions options;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<IdTokenVerifier> google;
    std::unique_ptr<Classroom> classroom;
    std::atomic<int64_t> lastSweep{0};
    std::mutex logMutex;

    int64_t Now() const { return options.clock(); }

    void Limit(const std::string& key, const RateLimit& limit) {
        int64_t now = Now();
        // Attempts are counted in fixed windows, named by their start: with 60 seconds, 130 and
        // 179 both fall in window 120, and 180 starts a new count. windowSeconds must not be 0.
        int64_t window = now - now % limit.windowSeconds;
        // The refused attempt is counted as well. With attempts at 5 the sixth call in a window
        // gets the 429; the count lives in the store, so servers sharing it share the limit.
        if (store->CountAttempt(key, window) > limit.attempts)
            Refuse(429, ErrorCode::TooManyAttempts, "Too many attempts; try again later");
    }

    Json NewSession(const Account& account) {
        std::string access = RandomToken(), refresh = RandomToken();
        int64_t now = Now();
        // Only the hashes are stored, so this answer is the one place the client can get the two
        // tokens from.
        store->InsertSession(TokenHash(access), TokenHash(refresh),
                             Session{account.userId, now + options.accessSeconds, now + options.refreshSeconds});
        return Json{{"userId", account.userId},   {"email", account.email},
                    {"accessToken", access},      {"refreshToken", refresh},
                    {"expiresIn", options.accessSeconds}};
    }

    // The user the bearer token belongs to.
    std::string Bearer(const httplib::Request& req, std::string* accessHash = nullptr) {
        // The header's whole value: get_header_value stops at a NUL, so a
        // token with bytes after one would pass for its first part.
        auto found = req.headers.find("Authorization");
        std::string header = found == req.headers.end() ? "" : found->second;
        if (header.find('\0') != std::string::npos) Refuse(401, ErrorCode::NotSignedIn, "The token is not known");
        const std::string prefix = "Bearer ";
        if (header.compare(0, prefix.size(), prefix) != 0)
            Refuse(401, ErrorCode::NotSignedIn, "A bearer token is needed");
        std::string hash = TokenHash(header.substr(prefix.size()));
        auto session = store->SessionByAccess(hash);
        if (!session) Refuse(401, ErrorCode::NotSignedIn, "The token is not known");
        // A token lives up to but not including its expiry: made at 1000 for 900 seconds, it fails
        // at 1900. The row stays, since its refresh token may still be good.
        if (session->accessExpires <= Now()) Refuse(401, ErrorCode::SessionExpired, "The token has expired");
        if (accessHash) *accessHash = hash;
        return session->userId;
    }

    std::string HashPassword(std::string password) {
        auto hash = services::HashPassword(password, {options.passwordOps, options.passwordMemory});
        if (!hash) Refuse(503, ErrorCode::ServerError, "Not enough memory to hash the password");
        return *hash;
    }

    static std::string Email(const Json& body) {
        try {
            // The normalised form is what Register stores and SignIn looks up and counts by. A
            // Refusal from TextField is no ServiceError, so it passes this catch unchanged.
            return services::NormaliseEmail(TextField(body, "email"));
        } catch (const services::ServiceError& e) {
            Refuse(400, e.Code(), e.what());
        }
    }

    Json Register(const httplib::Request& req) {
        Json body = ParseObject(req.body);
        // Counted before the password is hashed, which is slow and takes much memory by design.
        Limit("register:client:" + req.remote_addr, options.registerPerClient);
        std::string email = Email(body);
        std::string password = TextField(body, "password");
        try {
            services::CheckPasswordStrength(password);
        } catch (const services::ServiceError& e) {
            Refuse(400, e.Code(), e.what());
        }
        if (store->AccountByEmail(email)) Refuse(409, ErrorCode::EmailAlreadyInUse, "The address has an account");
        Account account{RandomUserId(), email, HashPassword(std::move(password)), ""};
        // Two registrations of one address at once: the store keeps the first.
        if (!store->InsertAccount(account)) Refuse(409, ErrorCode::EmailAlreadyInUse, "The address has an account");
        return NewSession(account);
    }

    Json SignIn(const httplib::Request& req) {
        Json body = ParseObject(req.body);
        Limit("signin:client:" + req.remote_addr, options.signInPerClient);
        std::string email = Email(body);
        // A second count for the address, so tries spread over many clients still add up.
        Limit("signin:address:" + email, options.signInPerAddress);
        std::string password = TextField(body, "password");
        auto account = store->AccountByEmail(email);
        // An account made through Google has an empty hash and no password to check, so it is
        // answered as if there were none.
        if (!account || account->passwordHash.empty())
            Refuse(404, ErrorCode::UserNotFound, "There is no account with this address");
        // The stored text carries its own salt and cost settings, so hashes made under other
        // passwordOps or passwordMemory still verify.
        bool ok = crypto_pwhash_str_verify(account->passwordHash.c_str(), password.data(), password.size()) == 0;
        sodium_memzero(password.data(), password.size());
        if (!ok) Refuse(401, ErrorCode::WrongPassword, "The password is wrong");
        return NewSession(*account);
    }

    Json SignInWithGoogle(const httplib::Request& req) {
        Json body = ParseObject(req.body);
        if (!google) Refuse(404, ErrorCode::NotAvailable, "Google sign-in is not configured on this server");
        Limit("google:client:" + req.remote_addr, options.signInPerClient);
        IdTokenClaims claims;
        try {
            claims = google->Verify(TextField(body, "idToken"), Now());
        } catch (const TokenRejected& e) {
            Refuse(401, ErrorCode::InvalidCredential, std::string("The ID token is not accepted: ") + e.what());
        }
        // Accounts are matched by the token's subject, not its address, so a changed address leads
        // to the same account.
        if (auto account = store->AccountByGoogle(claims.subject)) return NewSession(*account);
        // A first Google sign-in makes the account; its address is kept only
        // when no password account has it already.
        Account account{RandomUserId(), claims.email, "", claims.subject};
        if (!account.email.empty() && store->AccountByEmail(account.email)) account.email.clear();
        if (!store->InsertAccount(account)) {
            // The insert fails for one of two reasons. If another request made an account for this
            // subject in the meantime, that one is used; otherwise the address was taken after the
            // check above, and the answer is 409.
            auto raced = store->AccountByGoogle(claims.subject);
            if (!raced) Refuse(409, ErrorCode::EmailAlreadyInUse, "The address has an account");
            return NewSession(*raced);
        }
        return NewSession(account);
    }

    Json RefreshSession(const httplib::Request& req) {
        Json body = ParseObject(req.body);
        std::string refresh = TextField(body, "refreshToken");
        std::string access = RandomToken(), nextRefresh = RandomToken();
        int64_t now = Now();
        auto session = store->Refresh(TokenHash(refresh), now, TokenHash(access), TokenHash(nextRefresh),
                                      now + options.accessSeconds, now + options.refreshSeconds);
        if (!session) Refuse(401, ErrorCode::SessionExpired, "The sign-in has ended; sign in again");
        return Json{{"userId", session->userId},
                    {"accessToken", access},
                    {"refreshToken", nextRefresh},
                    {"expiresIn", options.accessSeconds}};
    }

    Json SignOut(const httplib::Request& req) {
        std::string hash;
        // Bearer checks the token first, so an expired one gets a 401 here. The deleted row also
        // held the refresh hash, so that token ends with it.
        Bearer(req, &hash);
        store->DeleteSession(hash);
        return Json::object();
    }

    std::string OwnDocument(const httplib::Request& req) {
        std::string user = Bearer(req);
        // matches[1] and matches[2] are the collection and the id from the route's pattern. The
        // caller is identified before either is looked at, so a request without a valid token gets
        // 401 whatever it asks for.
        if (req.matches[1] != "user") Refuse(404, ErrorCode::InvalidRequest, "There is no such collection");
        if (req.matches[2] != user) Refuse(403, ErrorCode::PermissionDenied, "This document belongs to another player");
        return user;
    }

    Json ReadDocument(const httplib::Request& req) {
        std::string user = OwnDocument(req);
        auto stored = store->ReadDocument("user", user);
        if (!stored) Refuse(404, ErrorCode::UserNotFound, "The document does not exist");
        return Json{{"revision", stored->revision}, {"fields", Json::parse(stored->body)}};
    }

    Json WriteDocument(const httplib::Request& req) {
        std::string user = OwnDocument(req);
        Json body = ParseObject(req.body);
        if (!body.contains("fields")) Refuse(400, ErrorCode::InvalidRequest, "\"fields\" is missing");
        const Json& fields = body["fields"];
        CheckFields(fields);
        // Without a baseRevision the write counts as made from nothing, so any stored document is
        // newer than it.
        int64_t base = 0;
        if (body.contains("baseRevision")) {
            const Json& b = body["baseRevision"];
            if (!b.is_number_integer() || b.get<int64_t>() < 0)
                Refuse(400, ErrorCode::InvalidRequest, "\"baseRevision\" must be a revision number");
            base = b.get<int64_t>();
        }
        bool merged = false;
        Json result;
        // Progress only grows: whatever order two devices' writes arrive in,
        // and whatever revision they were made from, no pass, opened
        // substance or stage is dropped. The answer carries the merged
        // document, which the device takes as its own.
        StoredDocument written = store->WriteDocument("user", user, [&](const std::optional<StoredDocument>& current) {
            // Written to the outer result, because the answer needs the document as merged. This
            // runs inside the store's write, so it must not call the store itself.
            result = current ? services::MergeProgress(Json::parse(current->body), fields) : fields;
            // Tells the client that its own copy is out of date. From base 3 with revision 4
            // stored it is true; from base 4 it is true only if the merge differs from what was
            // sent; for a first write it is false.
            merged = current && (current->revision > base || result != fields);
            std::string text = result.dump();
            // Refused inside the write, so nothing is stored.
            if (result.size() > options.maxDocumentFields || text.size() > options.maxDocumentBytes)
                Refuse(413, ErrorCode::InvalidRequest, "The document would grow past its limit");
            return text;
        });
        return Json{{"revision", written.revision}, {"fields", result}, {"merged", merged}};
    }

    using Handler = Json (Impl::*)(const httplib::Request&);
    httplib::Server::Handler Wrap(Handler handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            Json out;
            try {
                out = (this->*handler)(req);
                res.status = 200;
            } catch (const Refusal& r) {
                res.status = r.status;
                out = Json{{"error", services::ErrorName(r.code)}, {"message", r.message}};
            } catch (const StoreError& e) {
                res.status = 503;
                out = Json{{"error", "ServerError"}, {"message", "The store cannot be reached"}};
                Log(std::string("store error: ") + e.what());
            } catch (const std::exception& e) {
                res.status = 500;
                out = Json{{"error", "ServerError"}, {"message", "The request failed"}};
                Log(std::string("request failed: ") + e.what());
            }
            res.set_content(out.dump(), "application/json");
            Sweep();
        };
    }

    // Old attempt windows and ended sessions go now and then.
    void Sweep() {
        int64_t now = Now();
        int64_t last = lastSweep.load();
        // At most one sweep per 600 seconds in this process: of several threads arriving together,
        // the exchange lets one through. lastSweep starts at 0, so the first request sweeps. It
        // moves before the work, so a failed sweep waits for its next turn.
        if (now - last < 600 || !lastSweep.compare_exchange_strong(last, now)) return;
        try {
            store->Sweep(now);
        } catch (const StoreError& e) {
            Log(std::string("store error while sweeping: ") + e.what());
        }
    }

    void Log(const std::string& line) {
        if (!options.accessLog) return;
        std::lock_guard lock(logMutex);
        options.accessLog(line);
    }

    void Routes() {
        auto& s = *http;
        s.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok":true})", "application/json");
        });
        s.Post("/v1/accounts", Wrap(&Impl::Register));
        s.Post("/v1/sessions", Wrap(&Impl::SignIn));
        s.Post("/v1/sessions/google", Wrap(&Impl::SignInWithGoogle));
        s.Post("/v1/sessions/refresh", Wrap(&Impl::RefreshSession));
        s.Delete("/v1/sessions", Wrap(&Impl::SignOut));
        s.Get(R"(/v1/documents/([^/]+)/([^/]+))", Wrap(&Impl::ReadDocument));
        s.Put(R"(/v1/documents/([^/]+)/([^/]+))", Wrap(&Impl::WriteDocument));
        // The context holds pointers into options and lambdas on this, so options has to be in its
        // final place before Routes runs.
        classroom = std::make_unique<Classroom>(ClassroomContext{
            store, [this](const httplib::Request& req) { return Bearer(req); },
            [this](const std::string& key, const RateLimit& limit) { Limit(key, limit); }, TokenHash, RandomToken,
            RandomUserId, [this] { return Now(); }, [this](const std::string& line) { Log(line); },
            &options.signInPerClient, &options.signInPerAddress, &options.joinPerPlayer, &options.joinPerClient,
            options.accessSeconds, !options.certificateFile.empty()});
        classroom->Routes(s);
        if (!options.playFolder.empty()) ServePlayPage(s, options.playFolder);
        s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // httplib calls this for error statuses in general; a body already there, such as one
            // from Wrap or the play page, is kept.
            if (!res.body.empty()) return;
            const char* message = res.status == 413 ? "The body is too large" : "There is no such operation";
            res.set_content(Json{{"error", services::ErrorName(ErrorCode::InvalidRequest)}, {"message", message}}.dump(),
                            "application/json");
        });
        // Method, path (no query: it could carry a code), status, time; never
        // a header or body, so no token or password reaches the log.
        s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            Log(Now8601() + " " + req.remote_addr + " " + req.method + " " + req.path + " " +
                std::to_string(res.status));
        });
    }
};

CloudServer::CloudServer(std::shared_ptr<Store> store, ServerOptions options) : impl_(std::make_unique<Impl>()) {
    // Needed before the random and password functions. It returns 1 when already started, so only
    // a negative value is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    if (!options.clock)
        options.clock = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    if (options.passwordOps == 0) options.passwordOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (options.passwordMemory == 0) options.passwordMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    impl_->store = std::move(store);
    if (options.google) impl_->google = std::make_unique<IdTokenVerifier>(*options.google);
    ConnectionLimits limits;
    limits.threads = std::max(1, options.threads);
    limits.perAddress = std::max(1, options.maxConnectionsPerAddress);
    limits.total = std::max(1, options.maxConnections);
    limits.headerSeconds = std::max(1, options.headerSeconds);
    limits.bodySeconds = std::max(1, options.bodySeconds);
    limits.idleSeconds = std::max(1, options.keepAliveSeconds);
    limits.maxBodyBytes = options.maxBodyBytes;
    impl_->http = MakeGuardedServer(limits, options.certificateFile, options.privateKeyFile);
    // Small answers on kept-alive connections: without this, Nagle and
    // delayed acknowledgements add tens of milliseconds to each.
    impl_->http->set_tcp_nodelay(true);
    impl_->http->set_payload_max_length(options.maxBodyBytes);
    impl_->http->set_keep_alive_timeout(options.keepAliveSeconds);
    impl_->options = std::move(options);
    impl_->Routes();
}

// The thread has to be joined before impl_, which it uses, is destroyed; destroying a joinable
// std::thread would also end the process.
CloudServer::~CloudServer() { Stop(); }

int CloudServer::Bind() {
    // httplib listens with a backlog of 5, so a burst of players connecting
    // at once would be dropped; the same socket listens again with a longer one.
    std::atomic<int> listening{-1};
    // Nor SO_REUSEPORT (httplib's default): with it a second process of the
    // same user could be given the same port, and the two would split the
    // connections between them.
    impl_->http->set_socket_options([&listening](socket_t sock) {
        // Lets a restarted server take its port while old connections still linger in TIME_WAIT.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    int port = impl_->options.port;
    // Port 0 asks the system for a free one, and port then holds the number that was given.
    bool ok = port == 0 ? (port = impl_->http->bind_to_any_port(impl_->options.host)) > 0
                        : impl_->http->bind_to_port(impl_->options.host, port);
    if (!ok) throw std::runtime_error("Cannot listen on " + impl_->options.host + ":" + std::to_string(port));
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    return port;
}

// Blocks until Stop is called, and needs a successful Bind before it.
void CloudServer::Serve() { impl_->http->listen_after_bind(); }

int CloudServer::Start() {
    int port = Bind();
    thread_ = std::thread([this] { Serve(); });
    // A stop before the loop runs would be missed.
    while (!impl_->http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void CloudServer::Stop() {
    if (impl_ && impl_->http) impl_->http->stop();
    // Stop may be called again, as the destructor does: after the first join the thread is no
    // longer joinable. It must not be called from the serving thread, which can't join itself.
    if (thread_.joinable()) thread_.join();
}

} // namespace server
