// Sign-in (Argon2id at the chosen cost), a document read and a replacing
// write of a full progress document, on the embedded services. End to end
// each, and for the write also the main thread's share (the frame budget).
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "services/LocalAuth.h"
#include "services/LocalDocuments.h"
#include "support/Files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using engine::Value;

struct Bench {
    support::TempFolder folder{"molarion-bench-services"};
    const fs::path dir = folder.Path();
    engine::Engine engine;
    engine::HeadlessRunner run{engine};
    std::shared_ptr<services::LocalStore> store;
    std::unique_ptr<services::LocalAuthService> auth;
    std::unique_ptr<services::LocalDocumentDatabase> db;
    std::string userId;

    Bench() {
        std::string error;
        store = services::LocalStore::Open(dir / "services.sqlite", error);
        if (!store) throw std::runtime_error(error);
        auth = std::make_unique<services::LocalAuthService>(store, dir / "services.session");
        db = std::make_unique<services::LocalDocumentDatabase>(store, *auth);
        Finish(Register());
    }
    ~Bench() {
        db.reset();
        auth.reset();
        store.reset();
    }
    engine::Task<void> Register() {
        userId = (co_await auth->CreateUserWithEmail("ana@example.com", "secret-1")).userId;
    }
    void Finish(engine::Task<void> task) {
        engine::StartTask(std::move(task));
        run.RunUntilIdle(600);
    }
};

// What a player far into the quiz has saved.
services::Document FullProgress() {
    std::vector<int> passed, opened;
    std::string stages;
    for (int i = 1; i <= 300; ++i) passed.push_back(i);
    for (int i = 1; i <= 700; ++i) opened.push_back(i * 3);
    for (int i = 1; i <= 120; ++i) stages += std::to_string(i * 7) + "-";
    return {
        {"Passed", Value::FromList(passed)}, {"Opened", Value::FromList(opened)}, {"Hints", "12"}, {"passed", stages}};
}

engine::Task<void> SignIn(services::LocalAuthService& auth) {
    auto user = co_await auth.SignInWithEmail("ana@example.com", "secret-1");
    if (!user) throw std::runtime_error("not signed in");
}

void BM_SignInWithEmail(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    Bench b;
    for (auto _ : state) {
        b.auth->SignOut();
        b.Finish(SignIn(*b.auth));
    }
    auto cost = b.auth->Cost();
    state.counters["argon2id_opslimit"] = static_cast<double>(cost.opsLimit);
    state.counters["argon2id_MiB"] = static_cast<double>(cost.memLimit) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SignInWithEmail)->Unit(benchmark::kMillisecond)->UseRealTime();

engine::Task<void> ReadOnce(services::DocumentDatabase& db, std::string id) {
    auto doc = co_await db.Read("user", id);
    if (!doc || doc->size() != 4) throw std::runtime_error("no document");
}

void BM_DocumentRead(benchmark::State& state) {
    Bench b;
    b.Finish(b.db->Write("user", b.userId, FullProgress()));
    for (auto _ : state) b.Finish(ReadOnce(*b.db, b.userId));
}
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// End to end: until the transaction is on disk (synchronous FULL).
void BM_ReplacingWrite(benchmark::State& state) {
    Bench b;
    services::Document doc = FullProgress();
    for (auto _ : state) b.Finish(b.db->Write("user", b.userId, doc));
}
BENCHMARK(BM_ReplacingWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The main thread's share of a save: the call (checks, encoding) and the
// frame that resumes it; the transaction itself runs in the background.
void BM_ReplacingWriteMainThread(benchmark::State& state) {
    Bench b;
    services::Document doc = FullProgress();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        engine::StartTask(b.db->Write("user", b.userId, doc));
        auto mainThread = Clock::now() - start;
        while (!b.engine.IsIdle()) {
            b.engine.WaitForBackground();
            auto frame = Clock::now();
            b.engine.Step(1.0 / 60);
            mainThread += Clock::now() - frame;
        }
        state.SetIterationTime(std::chrono::duration<double>(mainThread).count());
    }
}
BENCHMARK(BM_ReplacingWriteMainThread)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
