// The network backend's requests over HTTP(S) sockets (cpp-httplib): one
// kept-alive connection to the server, with the options' time-outs.
#include "services/Remote.h"

#include <httplib.h>

#include <sys/socket.h>

#include <mutex>

namespace services {

namespace {

class HttpTransport : public RemoteTransport {
public:
    explicit HttpTransport(const RemoteOptions& options) : client_(options.url) {
        auto seconds = [](std::chrono::milliseconds ms) {
            return std::pair<time_t, time_t>(ms.count() / 1000, (ms.count() % 1000) * 1000);
        };
        auto [cs, cus] = seconds(options.connectTimeout);
        auto [rs, rus] = seconds(options.requestTimeout);
        client_.set_connection_timeout(cs, cus);
        client_.set_read_timeout(rs, rus);
        client_.set_write_timeout(rs, rus);
        client_.set_keep_alive(true);
        client_.set_tcp_nodelay(true);
        if (!options.caFile.empty()) client_.set_ca_cert_path(options.caFile.c_str());
        // The socket of the request under way, so that closing can cut it off.
        client_.set_socket_options([this](int sock) {
            int on = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            std::lock_guard lock(mutex_);
            socket_ = sock;
            // Closing: a second try of the request gets no further.
            if (closed_) ::shutdown(sock, SHUT_RDWR);
        });
    }

    std::optional<HttpAnswer> Send(const std::string& method, const std::string& path, const std::string& token,
                                   const std::string& body, bool repeatable) override {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return std::nullopt;
            inFlight_ = true;
        }
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto send = [&] {
            return method == "GET"      ? client_.Get(path.c_str(), headers)
                   : method == "DELETE" ? client_.Delete(path.c_str(), headers)
                   : method == "PUT"    ? client_.Put(path.c_str(), headers, body, "application/json")
                                        : client_.Post(path.c_str(), headers, body, "application/json");
        };
        httplib::Result r = send();
        // A kept-alive connection the server has closed meanwhile fails on
        // the first use; once more on a new one.
        if (!r && r.error() != httplib::Error::Connection && r.error() != httplib::Error::ConnectionTimeout &&
            repeatable)
            r = send();
        {
            std::lock_guard lock(mutex_);
            inFlight_ = false;
        }
        if (!r) return std::nullopt;
        return HttpAnswer{r->status, r->body};
    }

    void Close() override {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (inFlight_ && socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    }

private:
    httplib::Client client_;
    std::mutex mutex_;
    bool closed_ = false;
    // The client's socket (it keeps one alive between requests) and whether a
    // request is using it; both under mutex_.
    int socket_ = -1;
    bool inFlight_ = false;
};

} // namespace

std::unique_ptr<RemoteTransport> OpenRemoteTransport(const RemoteOptions& options) {
    return std::make_unique<HttpTransport>(options);
}

} // namespace services
