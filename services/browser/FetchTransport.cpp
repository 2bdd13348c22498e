// The network backend's requests in the browser: the browser's own HTTP
// (emscripten's fetch, a synchronous request on the connection's thread,
// which is a worker of the page) to the server the options name, normally
// the one the page came from. Same requests, bodies and bearer token as the
// desktop's.
#include "services/Remote.h"

#include <emscripten/fetch.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace services {

namespace {

class FetchTransport : public RemoteTransport {
public:
    explicit FetchTransport(const RemoteOptions& options) : options_(options) {}

    std::optional<HttpAnswer> Send(const std::string& method, const std::string& path, const std::string& token,
                                   const std::string& body, bool) override {
        if (closed_) return std::nullopt;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
        attr.timeoutMSecs = static_cast<unsigned long>((options_.connectTimeout + options_.requestTimeout).count());
        const std::string bearer = "Bearer " + token;
        std::vector<const char*> headers;
        if (!token.empty()) headers.insert(headers.end(), {"Authorization", bearer.c_str()});
        if (!body.empty()) headers.insert(headers.end(), {"Content-Type", "application/json"});
        headers.push_back(nullptr);
        attr.requestHeaders = headers.data();
        if (!body.empty()) {
            attr.requestData = body.data();
            attr.requestDataSize = body.size();
        }
        const std::string url = options_.url + path;
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
        if (!fetch) return std::nullopt;
        // Status 0: no answer (the server is away, refused, or too slow).
        std::optional<HttpAnswer> answer;
        if (fetch->status != 0)
            answer = HttpAnswer{fetch->status,
                                std::string(fetch->data ? fetch->data : "", static_cast<size_t>(fetch->numBytes))};
        emscripten_fetch_close(fetch);
        return answer;
    }

    // A synchronous request cannot be cut off: one under way ends with its
    // time-out, and none is sent after.
    void Close() override { closed_ = true; }

private:
    RemoteOptions options_;
    std::atomic<bool> closed_{false};
};

} // namespace

std::unique_ptr<RemoteTransport> OpenRemoteTransport(const RemoteOptions& options) {
    return std::make_unique<FetchTransport>(options);
}

} // namespace services
