#include "services/GoogleOidc.h"

#include "engine/Task.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace services {

using Json = nlohmann::json;

namespace {

std::string Base64Url(const unsigned char* bytes, size_t size) {
    // The encoded length includes the terminating zero, so the string is cut at that zero below;
    // 32 bytes come out as 43 characters.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

// Makes both the PKCE verifier and the state. The 43 characters are all from the URL-safe
// alphabet, so they go into the address unescaped.
std::string RandomUrlText() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    return Base64Url(raw, sizeof raw);
}

// The hash is taken over the verifier's text, not over the 32 random bytes behind it. The token
// endpoint does the same with the code_verifier it receives, so both must see identical
// characters.
std::string S256(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return Base64Url(digest, sizeof digest);
}

// Leaves only the unreserved characters as they are. A colon is 0x3A, so the high half gives 3 and
// the low half gives A, which makes "%3A". The loop variable is unsigned so that bytes above 0x7F
// still index the table within 0 to 15.
std::string UrlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool XdgOpen(const std::string& url) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream flushing that the
        // child has inherited from the game.
        _exit(127);
    }
    return true; // not waited for: the browser may keep running
}

// "https://host:port/path" as the origin and the path.
std::pair<std::string, std::string> SplitUrl(const std::string& url) {
    size_t scheme = url.find("://");
    size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    if (slash == std::string::npos) return {url, "/"};
    return {url.substr(0, slash), url.substr(slash)};
}

[[noreturn]] void Refused(const std::string& why) { throw ServiceError(ErrorCode::NotAvailable, why); }

} // namespace

// One sign-in in the browser: the loopback server and what it heard.
struct OidcGoogleSignIn::Flow {
    httplib::Server loopback;
    std::mutex mutex;
    std::condition_variable heard;
    bool done = false;
    std::string code, error;
    std::atomic<bool> listenerDone{false};
    // The token request's socket while it runs, so that closing the game can
    // cut it off (under mutex).
    int tokenSocket = -1;
    bool closing = false;

    void Finish(std::string c, std::string e) {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        code = std::move(c);
        error = std::move(e);
        heard.notify_all();
    }
    // The game is closing: the wait ends and a token request under way fails.
    void Close() {
        Finish("", "the game is closing");
        std::lock_guard lock(mutex);
        closing = true;
        if (tokenSocket >= 0) ::shutdown(tokenSocket, SHUT_RDWR);
    }
};

OidcGoogleSignIn::OidcGoogleSignIn(OidcSettings settings) : settings_(std::move(settings)) {
    if (!settings_.openBrowser) settings_.openBrowser = XdgOpen;
}

OidcGoogleSignIn::~OidcGoogleSignIn() {
    for (auto& flow : flows_) flow->Close();
    for (auto& t : threads_) t.join();
}

namespace {

// The whole exchange, on a thread of its own: it waits for the player.
GoogleAccount RunFlow(std::shared_ptr<OidcGoogleSignIn::Flow> flow, OidcSettings settings, std::string clientId) {
    if (clientId.empty()) Refused("Google sign-in has no client ID configured");
    std::string verifier = RandomUrlText(), state = RandomUrlText();
    OidcGoogleSignIn::Flow* f = flow.get(); // the handler lives inside the flow
    flow->loopback.Get("/callback", [f, state](const httplib::Request& req, httplib::Response& res) {
        // Only the answer to this sign-in counts (the state is ours).
        if (req.get_param_value("state") != state) {
            res.status = 400;
            res.set_content("This sign-in is not the game's.", "text/plain");
            return;
        }
        res.set_content("<html><body>Signed in. You can close this window and go back to Molarion.</body></html>",
                        "text/html");
        f->Finish(req.get_param_value("code"), req.has_param("error") ? req.get_param_value("error") : "");
    });
    // A port of its own: not SO_REUSEPORT (httplib's default), which would let
    // another program of the player's share it and hear the code.
    flow->loopback.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    int port = flow->loopback.bind_to_any_port("127.0.0.1");
    if (port <= 0) Refused("Google sign-in cannot listen for the browser's answer");
    std::thread listener([flow] {
        flow->loopback.listen_after_bind();
        flow->listenerDone = true;
    });
    struct StopListener {
        std::shared_ptr<OidcGoogleSignIn::Flow> flow;
        std::thread& thread;
        ~StopListener() {
            // Stopped once it listens (a stop before that is not heard); a
            // listener that failed to start has ended on its own.
            while (!flow->loopback.is_running() && !flow->listenerDone) std::this_thread::yield();
            if (!flow->listenerDone) flow->loopback.stop();
            thread.join();
        }
    } stopListener{flow, listener};

    std::string redirect = "http://127.0.0.1:" + std::to_string(port) + "/callback";
    std::string url = settings.authorizationEndpoint + "?response_type=code&scope=openid%20email%20profile" +
                      "&client_id=" + UrlEncode(clientId) + "&redirect_uri=" + UrlEncode(redirect) +
                      "&code_challenge=" + S256(verifier) + "&code_challenge_method=S256&state=" + state;
    if (!settings.openBrowser(url)) Refused("The browser cannot be opened for Google sign-in");
    {
        std::unique_lock lock(flow->mutex);
        if (!flow->heard.wait_for(lock, settings.timeout, [&] { return flow->done; }))
            Refused("Google sign-in was not finished in time");
    }
    if (!flow->error.empty() || flow->code.empty())
        Refused("Google sign-in was refused (" + (flow->error.empty() ? std::string("no code") : flow->error) + ")");

    auto [origin, path] = SplitUrl(settings.tokenEndpoint);
    httplib::Client client(origin);
    client.set_connection_timeout(10);
    client.set_read_timeout(20);
    client.set_socket_options([f](socket_t sock) {
        std::lock_guard lock(f->mutex);
        f->tokenSocket = sock;
        if (f->closing) ::shutdown(sock, SHUT_RDWR);
    });
    httplib::Params form{{"grant_type", "authorization_code"}, {"code", flow->code}, {"redirect_uri", redirect},
                         {"client_id", clientId},              {"code_verifier", verifier}};
    if (!settings.clientSecret.empty()) form.emplace("client_secret", settings.clientSecret);
    auto r = client.Post(path.c_str(), form);
    {
        std::lock_guard lock(flow->mutex);
        flow->tokenSocket = -1;
    }
    if (!r) throw ServiceError(ErrorCode::Unreachable, "Cannot connect to server. Please check your internet connection.");
    Json answer = Json::parse(r->body, nullptr, false);
    if (r->status != 200 || !answer.is_object() || !answer.contains("id_token") || !answer["id_token"].is_string())
        Refused("Google did not give an ID token");
    GoogleAccount account{answer["id_token"], "", ""};
    // The name and address only label the account on this device; the
    // server checks the token's signature before it believes any of it.
    const std::string& token = account.idToken;
    size_t a = token.find('.'), b = a == std::string::npos ? a : token.find('.', a + 1);
    if (b != std::string::npos) {
        std::string part = token.substr(a + 1, b - a - 1), claims(part.size(), '\0');
        size_t length = 0;
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(claims.data()), claims.size(), part.data(), part.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) == 0) {
            claims.resize(length);
            Json c = Json::parse(claims, nullptr, false);
            if (c.is_object()) {
                if (c.contains("email") && c["email"].is_string()) account.email = c["email"];
                if (c.contains("name") && c["name"].is_string()) account.displayName = c["name"];
            }
        }
    }
    return account;
}

} // namespace

engine::Task<GoogleAccount> OidcGoogleSignIn::SignIn() {
    if (running_) running_->Finish("", "another sign-in started");
    auto flow = std::make_shared<Flow>();
    running_ = flow;
    engine::TaskSource<GoogleAccount> source;
    // Joined when the sign-in goes away (at quit, after its flow is closed).
    flows_.push_back(flow);
    threads_.emplace_back([source, flow, settings = settings_, clientId = clientId_]() mutable {
        try {
            source.SetResult(RunFlow(flow, settings, clientId));
        } catch (...) {
            source.SetException(std::current_exception());
        }
    });
    GoogleAccount account = co_await source;
    if (running_ == flow) running_.reset();
    co_return account;
}

} // namespace services
