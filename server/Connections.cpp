/*
 * Puts an epoll loop between httplib's accept and its request handling, so that a worker thread is
 * used only for a request already buffered whole. The accepting thread gives each socket to
 * Front::Adopt, which applies the caps and passes it through the inbox to the loop. The loop
 * reads, checks the head, enforces deadlines and queues complete requests; a worker runs httplib
 * on the buffered bytes and returns a kept-alive connection through the same inbox. A Connection
 * moves between these stages as a unique_ptr, so one thread holds it at a time and its fields need
 * no lock.
 */
#include "server/Connections.h"

#include "services/Errors.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// A served connection goes Head, Body, worker, Idle and back to Head; Refused leads only to
// closing. A new connection starts in Head, not Idle, so the header deadline already runs while it
// has sent nothing.
enum class Phase {
    Idle,    // kept alive between requests
    Head,    // waiting for the end of a request's head
    Body,    // the head is in; waiting for the rest of the body
    Refused, // over a cap: answered, its last bytes read and dropped
};

// Nothing here frees the descriptor or the SSL object on destruction, so each path has to end in
// Front::Close, which also gives back the place under the caps.
struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    bool handshaken = false;
    bool counted = false; // holds a place under the caps
    std::string ip, localIp;
    int port = 0, localPort = 0;
    // May hold more than one request when the client sends ahead; `need` marks where the current
    // one ends.
    std::string in; // received, not yet served
    Phase phase = Phase::Head;
    Clock::time_point deadline;
    size_t need = 0; // bytes of the request in `in` (head and body), once the head is in
    size_t served = 0;
};
using Owned = std::unique_ptr<Connection>;

// The numeric flags keep getnameinfo from doing a name lookup, which could block the accepting
// thread. On failure the address is empty and the port 0.
void Name(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                  : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "0";
    if (rc == 0)
        getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV);
    ip = host;
    port = std::atoi(service);
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A header line of a request's head (any case of its name): where the line
// starts and ends (its CRLF included) and its value without surrounding blanks.
struct HeaderLine {
    // Offsets count from the start of the head, which is also the start of Connection::in, so
    // Advance can erase a line with them. The value is a view into the same buffer and is invalid
    // once that buffer changes.
    size_t begin, end;
    std::string_view value;
};
// Returns the first match, starting after the request line. In "GET / HTTP/1.1\r\nHost: a\r\n\r\n"
// the first CRLF is at 14, so the Host line begins at 16, its CRLF is at 23, and the result is
// {16, 25, "a"}.
std::optional<HeaderLine> FindHeader(std::string_view head, std::string_view name) {
    size_t line = head.find("\r\n");
    while (line != std::string_view::npos && line + 2 < head.size()) {
        size_t begin = line + 2;
        size_t end = head.find("\r\n", begin);
        // An empty line is the end of the head.
        if (end == std::string_view::npos || end == begin) break;
        std::string_view text = head.substr(begin, end - begin);
        size_t colon = text.find(':');
        if (colon != std::string_view::npos && SameLetters(text.substr(0, colon), name)) {
            std::string_view value = text.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            return HeaderLine{begin, end + 2, value};
        }
        line = end;
    }
    return std::nullopt;
}

// An answer the connection layer gives itself; the connection closes after it.
std::string Answer(int status, const char* reason, services::ErrorCode code, const std::string& message,
                   int retryAfterSeconds = 0) {
    std::string body = nlohmann::json{{"error", services::ErrorName(code)}, {"message", message}}.dump();
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n";
    if (retryAfterSeconds > 0) out += "Retry-After: " + std::to_string(retryAfterSeconds) + "\r\n";
    return out + "\r\n" + body;
}

// What fits into the socket now; never waits.
void SendNow(Connection& c, const std::string& text) {
    // Before the handshake is done there is no way to send an answer under TLS, so the client just
    // sees the connection close. What does not fit is dropped, since the loop must not wait for
    // one client.
    if (c.ssl) {
        if (c.handshaken) SSL_write(c.ssl, text.data(), static_cast<int>(text.size()));
    } else {
        [[maybe_unused]] ssize_t sent = send(c.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

// Waits until the socket can be read or written, at most until `deadline`.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    // Whole milliseconds, rounded down: less than one left counts as expired.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    return poll(&p, 1, static_cast<int>(left)) > 0;
}

// One whole request, already received, for httplib to read; its answer goes
// out on the socket within the write deadline.
class RequestStream : public httplib::Stream {
public:
    RequestStream(Connection& c, int writeSeconds) : c_(c), writeSeconds_(writeSeconds) {}
    // Reading stops at `need`, not at the end of the buffer, so httplib cannot consume bytes of a
    // following request. At that point read returns 0, which means end of stream.
    bool is_readable() const override { return read_ < c_.need; }
    bool is_writable() const override { return !failed_; }
    ssize_t read(char* ptr, size_t size) override {
        size_t n = std::min(size, c_.need - read_);
        std::memcpy(ptr, c_.in.data() + read_, n);
        read_ += n;
        return static_cast<ssize_t>(n);
    }
    // Sends everything or fails: the result is `size` or -1, never a partial count. The deadline
    // is fixed at the start of the call, so slow partial sends do not extend it.
    ssize_t write(const char* ptr, size_t size) override {
        auto deadline = Clock::now() + std::chrono::seconds(writeSeconds_);
        size_t done = 0;
        while (!failed_ && done < size) {
            if (c_.ssl) {
                // After a "want" error OpenSSL expects the same write again; `done` has not moved,
                // so the retry repeats the same pointer and length.
                int n = SSL_write(c_.ssl, ptr + done, static_cast<int>(size - done));
                if (n > 0) {
                    done += static_cast<size_t>(n);
                    continue;
                }
                int e = SSL_get_error(c_.ssl, n);
                // TLS may have to read before it can go on writing, hence the wait for POLLIN.
                // Other errors give 0 and fail the stream.
                short wanted = e == SSL_ERROR_WANT_WRITE ? POLLOUT : e == SSL_ERROR_WANT_READ ? POLLIN : 0;
                failed_ = wanted == 0 || !WaitFor(c_.fd, wanted, deadline);
            } else {
                ssize_t n = send(c_.fd, ptr + done, size - done, MSG_NOSIGNAL);
                if (n > 0)
                    done += static_cast<size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    failed_ =
                        !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) || !WaitFor(c_.fd, POLLOUT, deadline);
            }
        }
        return failed_ ? -1 : static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.ip;
        port = c_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.localIp;
        port = c_.localPort;
    }
    socket_t socket() const override { return c_.fd; }
    bool Failed() const { return failed_; }

private:
    Connection& c_;
    int writeSeconds_;
    size_t read_ = 0;
    // Stays set once a write has failed: later writes send nothing, and Work closes the connection
    // instead of reusing it.
    bool failed_ = false;
};

// httplib's request handling for one received request: whether the
// connection may stay open (closeConnection: it may not; closed: the client
// asked to close).
using Process = std::function<bool(httplib::Stream&, bool closeConnection, bool& closed)>;

// Adopt runs on the accepting thread, the loop on its own, and Work on each worker. The inbox, the
// work queue and the counts each have their own mutex, and no code here holds two of them at once,
// so there is no lock order to keep.
class Front {
public:
    Front(ConnectionLimits limits, SSL_CTX* tls, size_t requestsPerConnection, Process process)
        : limits_(limits), tls_(tls), requestsPerConnection_(std::max<size_t>(1, requestsPerConnection)),
          process_(std::move(process)) {
        // A TLS write to a client that has gone would otherwise end the process.
        if (tls_) std::signal(SIGPIPE, SIG_IGN);
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("Cannot watch connections");
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
        // The threads start in the constructor's body because they use members declared after
        // them, such as the mutexes and queues, which must exist by then.
        loop_ = std::thread([this] { Loop(); });
        for (int i = 0; i < std::max(1, limits_.threads); ++i) workers_.emplace_back([this] { Work(); });
    }
    ~Front() {
        // The threads have to be joined before the descriptors they use are closed.
        Shutdown();
        close(epoll_);
        close(wake_);
    }
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // A connection just accepted (on the accepting thread).
    void Adopt(int fd) {
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        Name(fd, true, c->ip, c->port);
        Name(fd, false, c->localIp, c->localPort);
        // The loop reads each socket until it would block, so a blocking one would stall all the
        // others.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (stopping_) return Close(std::move(c));
        bool admitted = false;
        {
            std::lock_guard lock(countMutex_);
            // Creates the entry at 0 for a new address; a refusal then erases it again, so the map
            // holds only addresses with open connections. With perAddress 64, a client with 63
            // open is admitted and one with 64 is refused.
            int& mine = perAddress_[c->ip];
            admitted = total_ < limits_.total && mine < limits_.perAddress;
            if (admitted) {
                ++mine;
                ++total_;
            } else if (mine == 0) {
                perAddress_.erase(c->ip);
            }
        }
        auto now = Clock::now();
        if (admitted) {
            // Set before SSL_new can fail, so that Close then gives the place back.
            c->counted = true;
            // Counted from accept, so under TLS the handshake has to fit into this time too.
            c->deadline = now + std::chrono::seconds(limits_.headerSeconds);
            if (tls_) {
                c->ssl = SSL_new(tls_);
                if (!c->ssl) return Close(std::move(c));
                SSL_set_fd(c->ssl, fd);
                SSL_set_accept_state(c->ssl);
            }
        } else {
            // Answered at once; a short wait reads what the client sent, so
            // that closing does not reset the connection before it reads the
            // answer. Under TLS, where a plain answer means nothing, and when
            // many refused connections wait already, it just closes.
            if (tls_ || lingering_ >= kMaxLingering) return Close(std::move(c));
            static const std::string busy = Answer(503, "Service Unavailable", services::ErrorCode::ServerError,
                                                   "The server has too many connections; try again later", 5);
            SendNow(*c, busy);
            // Ends only the sending side: the client sees the end of the answer while the loop can
            // still drain what it sends.
            shutdown(fd, SHUT_WR);
            // Goes together with the Refused phase below, by which Close knows to count it down
            // again.
            ++lingering_;
            c->phase = Phase::Refused;
            c->deadline = now + std::chrono::seconds(1);
        }
        Hand(std::move(c));
    }

    void Shutdown() {
        // The task queue's shutdown and the destructor both come here; only the first call does
        // the work.
        if (stopping_.exchange(true)) return;
        Wake();
        // The loop is joined before the workers because it alone fills the work queue. A worker
        // may still hand a connection back after the loop has ended, so the inbox is emptied only
        // when the workers are done too.
        if (loop_.joinable()) loop_.join();
        workReady_.notify_all();
        for (auto& w : workers_) w.join();
        workers_.clear();
        std::vector<Owned> left;
        {
            std::lock_guard lock(inboxMutex_);
            left.swap(inbox_);
        }
        for (auto& c : left) Close(std::move(c));
        for (auto& c : work_) Close(std::move(c));
        // No lock is needed for the work queue here, as the threads that use it have been joined.
        work_.clear();
    }

private:
    // Refused connections hold descriptors without counting under the caps, so they need a bound
    // of their own.
    static constexpr int kMaxLingering = 256;

    // Several wakes before the loop reads the eventfd merge into one; nothing is lost, as the loop
    // takes the whole inbox each round.
    void Wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }

    // To the event loop (from any thread).
    void Hand(Owned c) {
        {
            std::lock_guard lock(inboxMutex_);
            inbox_.push_back(std::move(c));
        }
        // Comes after the push: an earlier wake could be consumed while the inbox is still empty,
        // leaving the connection until the next round.
        Wake();
    }

    void Close(Owned c) {
        if (c->ssl) {
            // Sends the closing notice without waiting for the client's; OpenSSL does not allow it
            // before the handshake is complete.
            if (c->handshaken) SSL_shutdown(c->ssl);
            SSL_free(c->ssl);
        }
        close(c->fd);
        if (c->phase == Phase::Refused) --lingering_;
        if (!c->counted) return;
        std::lock_guard lock(countMutex_);
        // Dropping the entry at zero keeps the map from growing with each address ever seen.
        if (--perAddress_[c->ip] <= 0) perAddress_.erase(c->ip);
        --total_;
    }

    // Event loop: everything below runs on its thread.
    void Loop() {
        std::vector<epoll_event> events(64);
        auto lastScan = Clock::now();
        while (!stopping_) {
            // The timeout lets deadlines be checked when no socket has anything to report. Events
            // beyond the 64 slots come with the next call.
            int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
            for (int i = 0; i < n; ++i) {
                int fd = events[static_cast<size_t>(i)].data.fd;
                if (fd == wake_) {
                    uint64_t count;
                    // Resets the counter; otherwise epoll would report the eventfd again at once,
                    // forever.
                    [[maybe_unused]] ssize_t r = ::read(wake_, &count, sizeof count);
                } else if (watched_.count(fd)) {
                    Receive(fd);
                }
            }
            std::vector<Owned> arrived;
            {
                std::lock_guard lock(inboxMutex_);
                // Swapping keeps the lock short and lets the connections be advanced without
                // holding it.
                arrived.swap(inbox_);
            }
            for (auto& c : arrived) {
                int fd = c->fd;
                epoll_event e{};
                e.events = EPOLLIN | EPOLLRDHUP;
                e.data.fd = fd;
                epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
                watched_[fd] = std::move(c);
                // A request that came right behind the last one may be whole already.
                Advance(fd);
            }
            auto now = Clock::now();
            // Expire walks all watched connections, so it is not run on every wake. A round ending
            // 99 ms after a scan skips it, and the next may take 100 ms more, so a deadline can be
            // noticed about 0.2 s late.
            if (now - lastScan >= std::chrono::milliseconds(100)) {
                lastScan = now;
                Expire(now);
            }
        }
        for (auto& [fd, c] : watched_) Close(std::move(c));
        watched_.clear();
    }

    // Requires that the loop is watching fd. Destroys the connection, so callers must not touch a
    // reference to it afterwards.
    void Drop(int fd) {
        auto it = watched_.find(fd);
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        Owned c = std::move(it->second);
        watched_.erase(it);
        Close(std::move(c));
    }

    // The connection is gone on return, which is why callers return straight away.
    void Reject(int fd, int status, const char* reason, services::ErrorCode code, const std::string& message) {
        SendNow(*watched_[fd], Answer(status, reason, code, message));
        Drop(fd);
    }

    void Receive(int fd) {
        Connection& c = *watched_[fd];
        char buffer[16384];
        if (c.phase == Phase::Refused) {
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {}
            // An empty socket means waiting on, until the client closes or the one-second deadline
            // set in Adopt passes.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Drop(fd);
            return;
        }
        if (c.ssl && !c.handshaken) {
            int rc = SSL_do_handshake(c.ssl);
            if (rc != 1) {
                int e = SSL_get_error(c.ssl, rc);
                // The handshake takes several rounds; wanting more is normal, and the header
                // deadline limits how long it may last.
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) Drop(fd);
                return;
            }
            // Goes on to read at once, because the TLS layer may already hold request bytes that
            // epoll would not announce again.
            c.handshaken = true;
        }
        // Never more than a head and a body of their limits (and one read) waits.
        const size_t most = limits_.maxHeadBytes + limits_.maxBodyBytes;
        bool gone = false;
        // With the default limits this stops above 81920 bytes, so one last read of 16384 brings
        // the buffer to at most 98304. The largest permitted request always fits.
        while (c.in.size() <= most) {
            ssize_t n;
            if (c.ssl) {
                int r = SSL_read(c.ssl, buffer, sizeof buffer);
                n = r;
                if (r <= 0) {
                    gone = SSL_get_error(c.ssl, r) != SSL_ERROR_WANT_READ;
                    break;
                }
            } else {
                n = recv(fd, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
            }
            c.in.append(buffer, static_cast<size_t>(n));
        }
        if (gone) return Drop(fd);
        Advance(fd);
    }

    // Moves a connection on as far as what it has sent allows; a whole
    // request goes to a request thread.
    void Advance(int fd) {
        // The phases are tested in sequence, so a request that is already whole passes from Idle
        // to the work queue in one call. Afterwards the connection may belong to a worker or be
        // closed.
        Connection& c = *watched_[fd];
        auto now = Clock::now();
        if (c.phase == Phase::Idle && !c.in.empty()) {
            c.phase = Phase::Head;
            c.deadline = now + std::chrono::seconds(limits_.headerSeconds);
        }
        if (c.phase == Phase::Head) {
            size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos && c.in.size() <= limits_.maxHeadBytes) return;
            // Catches a head that is too long whether or not its end has been seen. With a limit
            // of 16384, a blank line found at 16380 just passes (16380 + 4), and one at 16381 is
            // refused.
            if (end == std::string::npos || end + 4 > limits_.maxHeadBytes)
                return Reject(fd, 431, "Request Header Fields Too Large", services::ErrorCode::InvalidRequest,
                              "The request's head is too large");
            size_t headEnd = end + 4;
            std::string_view head(c.in.data(), headEnd);
            // Bodies come with their length: a chunked one could not be held to the limit before it is read.
            if (FindHeader(head, "Transfer-Encoding"))
                return Reject(fd, 411, "Length Required", services::ErrorCode::InvalidRequest,
                              "A body needs a Content-Length");
            // Stays 0 without a Content-Length, so the request is complete with its head.
            size_t length = 0;
            if (auto header = FindHeader(head, "Content-Length")) {
                auto v = header->value;
                auto [stop, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
                // The whole value has to be digits: "12a" stops early, "-1" does not parse, and a
                // number too large for size_t reports a range error.
                if (ec != std::errc() || stop != v.data() + v.size() || v.empty())
                    return Reject(fd, 400, "Bad Request", services::ErrorCode::InvalidRequest,
                                  "The Content-Length is not a number");
            }
            // Checked before the length is added to the head's size, so that sum cannot overflow.
            if (length > limits_.maxBodyBytes)
                return Reject(fd, 413, "Payload Too Large", services::ErrorCode::InvalidRequest,
                              "The body is too large");
            // The continue is sent here, as the body is waited for here; httplib
            // must not send a second one.
            if (auto expect = FindHeader(head, "Expect"); expect && SameLetters(expect->value, "100-continue")) {
                // Invalidates the views into the buffer, so no header may be looked up through
                // `head` after this. A 200-byte head with the 22-byte line "Expect: 100-continue"
                // and its CRLF shrinks to 178, and `need` is computed from that.
                c.in.erase(expect->begin, expect->end - expect->begin);
                headEnd -= expect->end - expect->begin;
                if (c.in.size() < headEnd + length) SendNow(c, "HTTP/1.1 100 Continue\r\n\r\n");
            }
            c.need = headEnd + length;
            c.phase = Phase::Body;
            c.deadline = now + std::chrono::seconds(limits_.bodySeconds);
        }
        if (c.phase == Phase::Body && c.in.size() >= c.need) {
            // The loop must stop watching first: bytes arriving during the request would otherwise
            // make it append to the buffer a worker is reading.
            epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            auto it = watched_.find(fd);
            Owned ready = std::move(it->second);
            watched_.erase(it);
            {
                std::lock_guard lock(workMutex_);
                work_.push_back(std::move(ready));
            }
            workReady_.notify_one();
        }
    }

    void Expire(Clock::time_point now) {
        // Collected first, because Drop erases from the map being walked.
        std::vector<int> late;
        for (auto& [fd, c] : watched_)
            if (c->deadline <= now) late.push_back(fd);
        for (int fd : late) {
            Connection& c = *watched_[fd];
            // A client that has not begun a request gets no answer, just the close; a 408 is for
            // one that started and did not finish.
            if (c.phase == Phase::Idle || c.phase == Phase::Refused || (c.phase == Phase::Head && c.in.empty()))
                Drop(fd);
            else
                Reject(fd, 408, "Request Timeout", services::ErrorCode::InvalidRequest, "The request came too slowly");
        }
    }

    // A request thread: serves whole requests, then hands the connection back
    // to the loop to wait for the next.
    void Work() {
        for (;;) {
            Owned c;
            {
                std::unique_lock lock(workMutex_);
                workReady_.wait(lock, [this] { return !work_.empty() || stopping_; });
                // Requests still queued at this point are not served; Shutdown closes their
                // connections.
                if (stopping_) return;
                c = std::move(work_.front());
                work_.pop_front();
            }
            RequestStream stream(*c, limits_.writeSeconds);
            // With a limit of 5, the fifth request makes this true, and httplib is told that the
            // connection may not stay open.
            bool last = ++c->served >= requestsPerConnection_;
            bool closed = false;
            bool ok = process_(stream, last, closed);
            // Only after httplib is done, as the stream reads straight from this buffer. What
            // remains belongs to the next request, which Advance looks at when the loop takes the
            // connection back.
            c->in.erase(0, c->need);
            c->need = 0;
            if (!ok || closed || last || stream.Failed() || stopping_) {
                Close(std::move(c));
                continue;
            }
            // Phase and deadline are set before the hand-over, since from then on the connection
            // is the loop's.
            c->phase = Phase::Idle;
            c->deadline = Clock::now() + std::chrono::seconds(limits_.idleSeconds);
            Hand(std::move(c));
        }
    }

    const ConnectionLimits limits_;
    SSL_CTX* const tls_;
    const size_t requestsPerConnection_;
    const Process process_;
    int epoll_ = -1, wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> lingering_{0};
    std::thread loop_;
    std::vector<std::thread> workers_;
    std::unordered_map<int, Owned> watched_; // the loop's own

    std::mutex inboxMutex_;
    std::vector<Owned> inbox_;
    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<Owned> work_;
    std::mutex countMutex_;
    // Guarded by countMutex_ together with total_, which equals the sum of these counts.
    std::unordered_map<std::string, int> perAddress_;
    int total_ = 0;
};

// httplib's accept loop runs each accepted socket through its task queue;
// this queue hands it to the front at once, on the accepting thread.
class FrontQueue : public httplib::TaskQueue {
public:
    explicit FrontQueue(std::unique_ptr<Front> front) : front_(std::move(front)) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { front_->Shutdown(); }
    Front& Get() { return *front_; }

private:
    std::unique_ptr<Front> front_;
};

template <class Base> class GuardedServer : public Base {
public:
    template <class... Args> explicit GuardedServer(const ConnectionLimits& limits, Args&&... args)
        : Base(std::forward<Args>(args)...) {
        // httplib calls this when it starts listening, so the keep-alive setting is read then and
        // not at construction. The limits are captured by copy because the constructor's reference
        // may be gone by that time.
        this->new_task_queue = [this, limits] {
            SSL_CTX* tls = nullptr;
            if constexpr (std::is_same_v<Base, httplib::SSLServer>) tls = this->ssl_context();
            auto queue = new FrontQueue(
                std::make_unique<Front>(limits, tls, this->keep_alive_max_count_,
                                        [this](httplib::Stream& s, bool closeConnection, bool& closed) {
                                            return this->process_request(s, closeConnection, closed, nullptr);
                                        }));
            // httplib owns and deletes the queue, and the front with it; this pointer only borrows
            // it, and is set before the first socket is accepted.
            front_ = &queue->Get();
            return queue;
        };
    }

private:
    // Replaces httplib's own serve-and-close step. The socket now belongs to the front, so nothing
    // here may close it.
    bool process_and_close_socket(socket_t sock) override {
        front_->Adopt(sock);
        return true;
    }

    Front* front_ = nullptr;
};

} // namespace

std::unique_ptr<httplib::Server> MakeGuardedServer(const ConnectionLimits& limits, const std::string& certificateFile,
                                                   const std::string& privateKeyFile) {
    if (certificateFile.empty() || privateKeyFile.empty())
        return std::make_unique<GuardedServer<httplib::Server>>(limits);
    auto tls =
        std::make_unique<GuardedServer<httplib::SSLServer>>(limits, certificateFile.c_str(), privateKeyFile.c_str());
    // httplib's constructor does not throw for an unreadable certificate or key, so the failure
    // has to be asked for here.
    if (!tls->is_valid()) throw std::runtime_error("The certificate or its key cannot be read");
    return tls;
}

} // namespace server
