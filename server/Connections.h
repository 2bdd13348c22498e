#pragma once
// The connection layer of molarion-cloud. httplib gives every connection a
// request thread from accept to close, so a client that sends its header a
// line at a time, or keeps a connection open and idle, holds a thread; a few
// such clients stop everyone. Here connections wait in one event loop
// instead: a request thread is taken only when a whole request (head and
// body) has arrived, and the loop enforces the connection caps and the
// deadlines for heads, bodies and idle kept-alive connections.
#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace server {

struct ConnectionLimits {
    int threads = 16;       // request threads
    int perAddress = 64;    // open connections from one client address
    int total = 512;        // open connections in all
    int headerSeconds = 10; // from a request's first byte to the end of its head
    int bodySeconds = 20;   // from the end of the head to the end of the body
    int idleSeconds = 5;    // a kept-alive connection between requests
    int writeSeconds = 10;  // to send an answer
    size_t maxBodyBytes = 64 * 1024;
    size_t maxHeadBytes = 16 * 1024;
};

// An httplib server (HTTPS when both files are given) whose connections are
// handled as above. Throws std::runtime_error when the certificate or its
// key cannot be read.
std::unique_ptr<httplib::Server> MakeGuardedServer(const ConnectionLimits& limits, const std::string& certificateFile,
                                                   const std::string& privateKeyFile);

} // namespace server
