// A save as the quiz makes one: the participants' state gathered into one
// map, the settings copies written (to the settings file, on the main
// thread) and the cloud document replaced. The main thread's share is what
// a frame pays; it must stay well under a frame (16 ms).
#include "account/CloudController.h"
#include "account/SavingSystem.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "services/App.h"
#include "support/Files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using engine::Value;

// What a player far into the quiz hands to a save.
class FullProgress : public engine::Component, public account::ISaveable {
public:
    account::StateMap CaptureState() override {
        std::vector<int32_t> passed, opened;
        for (int32_t i = 1; i <= 300; ++i) passed.push_back(i);
        for (int32_t i = 1; i <= 700; ++i) opened.push_back(i * 3);
        std::string stages;
        for (int i = 1; i <= 120; ++i) stages += std::to_string(i * 7) + "-";
        return {{"Passed", Value::FromList(passed)}, {"Opened", Value::FromList(opened)}, {"Hints", Value("12")},
                {"passed", Value(stages)}};
    }
    void RestoreState(const account::StateMap&) override {}
};

struct Game {
    support::TempFolder folder{"molarion-bench-account"};
    const fs::path dir = folder.Path();
    engine::Engine engine;
    engine::HeadlessRunner run{engine};
    account::SavingSystem* saver = nullptr;

    Game() {
        engine::Log::SetConsoleEnabled(false);
        engine.SetSettings(engine::SettingsStore::OpenFile(dir / "settings.sqlite"));
        services::AppOptions options;
        options.storePath = dir / "services.sqlite";
        options.useSecretService = false;
        services::App::Configure(options);
        auto* cloud = account::CloudController::Instance();
        engine::StartTask(cloud->Register("ana@example.com", "secret-1"));
        run.RunFor(2);
        if (!cloud->user) throw std::runtime_error("the player did not sign in");
        auto* obj = engine.CreateObject("quiz");
        obj->AddComponent<account::SaveableEntity>();
        obj->AddComponent<FullProgress>();
        saver = obj->AddComponent<account::SavingSystem>();
        run.RunFor(0.5);
    }
    ~Game() {
        engine.WaitForBackground();
    }
};

void BM_SaveMainThread(benchmark::State& state) {
    Game game;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        game.saver->Save();
        auto mainThread = Clock::now() - start;
        while (!game.engine.IsIdle()) {
            game.engine.WaitForBackground();
            auto frame = Clock::now();
            game.engine.Step(1.0 / 60);
            mainThread += Clock::now() - frame;
        }
        state.SetIterationTime(std::chrono::duration<double>(mainThread).count());
    }
}
BENCHMARK(BM_SaveMainThread)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
