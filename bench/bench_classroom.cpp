// The teacher's class table over HTTP: one class of 40 pupils and an
// assignment of 20 questions, in a SQLite store that holds 1,000 other
// classes of 30 pupils, read through the server in this process. (The same
// on PostgreSQL, beside the players' writes: scripts/cloud-load.)
#include "server/Server.h"
#include "server/Store.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A running server and a signed-in teacher over a filled store. Bulk data goes straight into the
// store, which the server shares; only the teacher's account is made over HTTP, because the timed
// request needs its access token.
struct ClassBench {
    fs::path dir;
    std::shared_ptr<server::Store> store;
    std::unique_ptr<server::CloudServer> cloud;
    std::unique_ptr<httplib::Client> client;
    httplib::Headers teacher;

    ClassBench() {
        // mkdtemp overwrites the six X's in place, so afterwards `pattern` holds the name of the
        // new folder.
        std::string pattern = (fs::temp_directory_path() / "molarion-bench-classes-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        store = server::OpenSqliteStore((dir / "cloud.sqlite").string());
        for (int c = 0; c < 1000; ++c) {
            const std::string id = "class" + std::to_string(c);
            store->InsertClass(server::ClassRecord{id, "another-teacher", "Class", "CODE" + std::to_string(c), c, 0});
            // Pupil numbers do not overlap between classes: class 2 gets pupil60 to pupil89.
            for (int p = 0; p < 30; ++p) store->AddMember(id, "pupil" + std::to_string(c * 30 + p), 0);
        }
        server::ServerOptions options;
        options.threads = 2;
        // The cheapest password hashing keeps the registration below short; the timed request
        // comes after it.
        options.passwordOps = crypto_pwhash_OPSLIMIT_MIN;
        options.passwordMemory = crypto_pwhash_MEMLIMIT_MIN;
        cloud = std::make_unique<server::CloudServer>(store, options);
        client = std::make_unique<httplib::Client>("127.0.0.1", cloud->Start());
        // One connection serves all the iterations, so they do not each pay for a new one.
        client->set_keep_alive(true);
        auto made = client->Post("/v1/accounts", Json{{"email", "teacher@example.com"}, {"password", "secret1"}}.dump(),
                                 "application/json");
        if (!made || made->status != 200) throw std::runtime_error("the teacher cannot register");
        Json session = Json::parse(made->body);
        // The role needs the user id from the reply, so it can only be set after registration.
        store->SetRole(session["userId"], "teacher", true);
        teacher.emplace("Authorization", "Bearer " + session["accessToken"].get<std::string>());
        store->InsertClass(server::ClassRecord{"bench", session["userId"], "8A", "BENCHCD", 0, 0});
        std::vector<int32_t> twenty;
        for (int q = 1; q <= 20; ++q) twenty.push_back(q);
        store->PutAssignment(server::AssignmentRecord{"twenty", "bench", "Twenty", "2027-01-08", twenty, 0});
        for (int p = 0; p < 40; ++p) {
            const std::string id = "member" + std::to_string(p);
            store->InsertAccount(server::Account{id, id + "@example.com", "", ""});
            // Leaves out every third question, shifted by pupil: pupil 0 lacks 3, 6, 9 and so on,
            // pupil 1 lacks 2, 5, 8. Each has 40 of 60 passed, and 13 or 14 of the 20 assigned.
            Json passed = Json::array();
            for (int q = 1; q <= 60; ++q)
                if ((q * 7 + p) % 3 != 0) passed.push_back(q);
            Json fields{{"Passed", passed}, {"Hints", std::to_string(p % 9)}};
            store->WriteDocument("user", id, [&](const auto&) { return fields.dump(); });
            store->AddMember("bench", id, 0);
        }
    }
    ~ClassBench() {
        // The client goes first to close its kept-open connection, then the server stops, and only
        // then is the folder removed. The error code keeps a failed removal from throwing out of
        // the destructor.
        client.reset();
        cloud->Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_ClassTable40x20(benchmark::State& state) {
    ClassBench bench;
    for (auto _ : state) {
        auto r = bench.client->Get("/teach/api/classes/bench", bench.teacher);
        // An empty result means that no response came at all, so it is tested before the status is
        // read.
        if (!r || r->status != 200) {
            state.SkipWithError("the class table was not given");
            break;
        }
        benchmark::DoNotOptimize(r->body.size());
    }
}
// Wall time, because the server answers on its own threads, whose work the benchmark thread's CPU
// time would miss.
BENCHMARK(BM_ClassTable40x20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
