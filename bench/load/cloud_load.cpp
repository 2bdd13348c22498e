// A load client for molarion-cloud, run from a second process on loopback:
// N connections, each signing its own player in over and over ("signin") or
// saving its player's document over and over ("write"), for a fixed time.
// Prints operations per second and the p50 and p99 latencies.
//
//   molarion-cloud-load --url http://127.0.0.1:8080 [--url ...] --mode write
//                       --connections 32 --seconds 10
// Several --url spread the connections over several servers.
//
// --hostile N adds N connections from another loopback address (--hostile-from,
// 127.0.0.2) that hold the server's connections the way a hostile client
// would: a header line every 3 s, a body byte every 3 s, nothing at all, or
// idle after one request; each reconnects when the server closes it. The
// players' figures are then those beside them.
//
// "teacher": the players' writes with, beside them, --teachers of the
// connections signed in as the teacher --teacher EMAIL reading the table of
// the class --class ID over and over; the two are reported apart.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Worker {
    std::vector<double> latencies; // milliseconds
    long errors = 0;
    bool teacher = false;
};

struct TeacherMix {
    std::string email, classId;
    int connections = 0;
};

// Returns the server's answer for the player, or a null Json on failure, which callers test with
// is_null(). With `create` set, any answer other than 200 leads to one sign-in attempt; that
// second call passes false, so the recursion goes one level deep at most.
Json Session(httplib::Client& client, const std::string& email, bool create) {
    Json body{{"email", email}, {"password", "load-test-password"}};
    auto r = client.Post(create ? "/v1/accounts" : "/v1/sessions", body.dump(), "application/json");
    if (!r) {
        std::fprintf(stderr, "%s of %s: %s\n", create ? "registration" : "sign-in", email.c_str(),
                     httplib::to_string(r.error()).c_str());
        return Json();
    }
    // Parsing with exceptions off: a body that is not JSON gives a discarded value instead of a
    // throw, so the status checks below still decide.
    Json answer = Json::parse(r->body, nullptr, false);
    if (r->status != 200 && create) return Session(client, email, false); // registered by an earlier run
    if (r->status != 200) std::fprintf(stderr, "sign-in of %s: %d %s\n", email.c_str(), r->status, r->body.c_str());
    return r->status == 200 ? answer : Json();
}

// A document of a player well into the game.
Json Progress(int round) {
    Json passed = Json::array(), opened = Json::array();
    for (int i = 0; i < 60; ++i) passed.push_back(i);
    for (int i = 0; i < 120; ++i) opened.push_back(i * 3);
    // The hint count changes from one round to the next (49, then 0 again), so successive saves
    // are never identical while the document's size stays nearly constant.
    return Json{{"Passed", passed}, {"Opened", opened}, {"Hints", std::to_string(round % 50)}, {"passed", "1-2-3-4-5-"}};
}

// The starting gate shared by main and the connection threads: threads count themselves in
// `ready`, then spin until `go`.
struct Start {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // Not atomic: main writes it before setting `go`, and threads read it only after seeing `go`,
    // which orders the two accesses.
    Clock::time_point end;
};

void Run(const std::string& url, const std::string& mode, int index, const TeacherMix& mix, Start& start, Worker& out) {
    httplib::Client client(url);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(30);
    out.teacher = mode == "teacher" && index < mix.connections;
    std::string email = out.teacher ? mix.email : "load" + std::to_string(index) + "@example.com";
    Json session = Session(client, email, true);
    if (session.is_null()) {
        ++out.errors;
        ++start.ready;
        return;
    }
    std::string token = session["accessToken"];
    std::string path = "/v1/documents/user/" + session["userId"].get<std::string>();
    httplib::Headers headers{{"Authorization", "Bearer " + token}};
    int64_t revision = 0;
    if (auto r = client.Get(path.c_str(), headers); r && r->status == 200)
        revision = Json::parse(r->body)["revision"].get<int64_t>();
    ++start.ready;
    while (!start.go) std::this_thread::yield();
    for (int round = 0; Clock::now() < start.end; ++round) {
        auto began = Clock::now();
        bool ok = false;
        if (out.teacher) {
            std::string table = "/teach/api/classes/" + mix.classId;
            auto r = client.Get(table.c_str(), headers);
            ok = r && r->status == 200;
        } else if (mode == "signin") {
            Json body{{"email", email}, {"password", "load-test-password"}};
            auto r = client.Post("/v1/sessions", body.dump(), "application/json");
            ok = r && r->status == 200;
        } else {
            Json body{{"fields", Progress(round)}, {"baseRevision", revision}};
            auto r = client.Put(path.c_str(), headers, body.dump(), "application/json");
            ok = r && r->status == 200;
            if (ok) revision = Json::parse(r->body)["revision"].get<int64_t>();
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        if (ok) out.latencies.push_back(ms);
        else ++out.errors;
    }
}

struct Hostility {
    std::atomic<long> opened{0}, refused{0}, timedOut{0}, closed{0};
};

// One hostile connection after another until the end, each of kind `kind`.
void Hold(const std::string& url, const std::string& from, int kind, Start& start, Hostility& out) {
    auto colon = url.rfind(':');
    int port = std::stoi(url.substr(colon + 1));
    const std::string openings[] = {
        "PUT /v1/documents/user/x HTTP/1.1\r\nHost: cloud\r\n",
        "PUT /v1/documents/user/x HTTP/1.1\r\nHost: cloud\r\nContent-Length: 60000\r\n\r\n{", "",
        "GET /v1/health HTTP/1.1\r\nHost: cloud\r\n\r\n"};
    const std::string trickles[] = {"X-Slow: 1\r\n", " ", "", ""};
    while (!start.go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (Clock::now() < start.end) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{}, server{};
        local.sin_family = server.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        server.sin_port = htons(static_cast<uint16_t>(port));
        timeval tick{0, 100000}; // reads wait at most 100 ms, so the end is kept
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        ++out.opened;
        const std::string& opening = openings[kind];
        const std::string& trickle = trickles[kind];
        bool open = opening.empty() || send(fd, opening.data(), opening.size(), MSG_NOSIGNAL) > 0;
        auto next = Clock::now() + std::chrono::seconds(3);
        std::string answer;
        while (open && Clock::now() < start.end) {
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
            if (n > 0) answer.append(buffer, static_cast<size_t>(n));
            if (!trickle.empty() && Clock::now() >= next) {
                open = send(fd, trickle.data(), trickle.size(), MSG_NOSIGNAL) > 0;
                next += std::chrono::seconds(3);
            }
        }
        if (answer.rfind("HTTP/1.1 503", 0) == 0)
            ++out.refused;
        else if (answer.rfind("HTTP/1.1 408", 0) == 0)
            ++out.timedOut;
        else if (Clock::now() < start.end)
            ++out.closed;
        close(fd);
        if (Clock::now() < start.end) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> urls;
    std::string mode = "write";
    int connections = 32;
    int hostile = 0;
    std::string hostileFrom = "127.0.0.2";
    double seconds = 10;
    TeacherMix mix;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--url") urls.push_back(value);
        else if (flag == "--mode") mode = value;
        else if (flag == "--connections") connections = std::stoi(value);
        else if (flag == "--seconds") seconds = std::stod(value);
        else if (flag == "--hostile")
            hostile = std::stoi(value);
        else if (flag == "--hostile-from")
            hostileFrom = value;
        else if (flag == "--teacher")
            mix.email = value;
        else if (flag == "--class")
            mix.classId = value;
        else if (flag == "--teachers")
            mix.connections = std::stoi(value);
        else {
            std::cerr << "unknown option " << flag << "\n";
            return 2;
        }
    }
    if (urls.empty()) urls.push_back("http://127.0.0.1:8080");
    if (mode != "write" && mode != "signin" && mode != "teacher") {
        std::cerr << "--mode is write, signin or teacher\n";
        return 2;
    }
    if (mode == "teacher" && (mix.email.empty() || mix.classId.empty() || mix.connections < 1)) {
        std::cerr << "--mode teacher wants --teacher EMAIL, --class ID and --teachers N\n";
        return 2;
    }
    std::vector<Worker> workers(static_cast<size_t>(connections));
    std::vector<std::thread> threads;
    // Players are set up first, so the timed part is only the chosen operation.
    Start start;
    for (int i = 0; i < connections; ++i)
        threads.emplace_back([&, i] {
            Worker& w = workers[static_cast<size_t>(i)];
            Run(urls[static_cast<size_t>(i) % urls.size()], mode, i, mix, start, w);
        });
    while (start.ready < connections) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The hostile connections take their hold first; the players' timed part follows.
    Hostility hostility;
    Start holding;
    std::vector<std::thread> holders;
    for (int i = 0; i < hostile; ++i)
        holders.emplace_back(
            [&, i] { Hold(urls[static_cast<size_t>(i) % urls.size()], hostileFrom, i % 4, holding, hostility); });
    if (hostile > 0) {
        holding.end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 2000);
        holding.go = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    start.end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    start.go = true;
    for (auto& t : threads) t.join();
    for (auto& t : holders) t.join();
    long failures = 0;
    // The rate over the timed window counts every operation in it.
    auto report = [&](const char* name, bool teachers) {
        std::vector<double> all;
        long errors = 0;
        int count = 0;
        for (auto& w : workers) {
            if (w.teacher != teachers) continue;
            ++count;
            all.insert(all.end(), w.latencies.begin(), w.latencies.end());
            errors += w.errors;
        }
        if (count == 0) return;
        failures += errors;
        std::sort(all.begin(), all.end());
        auto at = [&](double q) { return all.empty() ? 0.0 : all[static_cast<size_t>(q * double(all.size() - 1))]; };
        std::printf("%s: %zu ok, %ld failed, %.0f/s, p50 %.2f ms, p99 %.2f ms (%d connections, %zu server(s))\n", name,
                    all.size(), errors, double(all.size()) / seconds, at(0.50), at(0.99), count, urls.size());
    };
    report(mode == "teacher" ? "write" : mode.c_str(), false);
    report("class table", true);
    int errors = failures > 0;
    if (hostile > 0)
        std::printf("  beside %d hostile connections from %s: %ld opened, %ld refused (503), %ld timed out (408), "
                    "%ld closed otherwise\n",
                    hostile, hostileFrom.c_str(), hostility.opened.load(), hostility.refused.load(),
                    hostility.timedOut.load(), hostility.closed.load());
    return errors == 0 ? 0 : 1;
}
