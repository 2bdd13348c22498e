// molarion-lab: the lab without a window. Each argument is a step:
//   FORMULA | FORMULA@STATE   add a substance (solid, liquid, gas, wax, glue)
//   --burner on|off           switch the burner
//   --wait SECONDS            let simulated time pass
//   --empty                   press the lab's Empty control
// or, with --quiz N, plays quiz questions 1 to N as a player would.
// then it runs until the lab is idle and prints the contents and equations.
// Exit status: 0 done, 1 a reaction run failed (with --quiz: a question could
// not be passed), 2 a bad step, 3 the database failed to load.
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Log.h"
#include "engine/LogFile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "scenes/HeadlessLab.h"
#include "scenes/QuizScene.h"

#include <cstdio>
#include <iostream>

namespace {

// The quiz as a player plays it: one line (or JSON object) per question.
int PlayQuiz(engine::Engine& engine, int upTo, bool json) {
    auto room = scenes::BuildQuizScene(engine);
    auto run = scenes::RunQuiz(engine, room, upTo);
    for (const auto& turn : run.turns) {
        if (json) {
            std::cout << scenes::QuizTurnJson(turn) << "\n";
        } else {
            std::string rewards;
            for (auto& r : turn.rewards) rewards += (rewards.empty() ? "" : ", ") + r;
            std::cout << turn.number << "\t" << turn.equation << "\t" << (turn.passed ? "passed" : "not passed")
                      << "\t" << (rewards.empty() ? "no rewards" : "rewards: " + rewards) << "\n";
        }
    }
    if (!run.failure.empty()) {
        std::cerr << "molarion-lab: " << run.failure << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --verbose: the log on standard error as it is written, every line.
    const bool verbose = std::erase(args, std::string("--verbose")) > 0;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout
            << "usage: molarion-lab [--data DIR] [--json] [--verbose] STEP...\n"
               "  FORMULA or FORMULA@STATE  add a substance (solid, liquid, gas, wax, glue)\n"
               "  --burner on|off           switch the burner\n"
               "  --wait SECONDS            let simulated time pass\n"
               "  --empty                   press the lab's Empty control\n"
               "  --quiz N                  play quiz questions 1 to N instead (exit 1 when one cannot be passed)\n"
               "  --seed N                  the seed of the random draws (rewards); a fixed one without it\n";
        return 0;
    }
    std::string error;
    auto options = scenes::ParseLabArguments(args, error);
    if (!options) {
        std::cerr << "molarion-lab: " << error << "\n";
        return 2;
    }
    if (!options->dataDir.empty())
        engine::Resources::SetDataFolder(options->dataDir);
    else
        engine::Resources::ResolveDataFolder(argc, argv);
    // Every line goes to the state folder's log file; the terminal gets the
    // lab's own report (its JSON carries every line), and the log only with --verbose.
    engine::Log::SetConsoleEnabled(verbose);
    if (std::string logError; !engine::LogFile::Open(engine::LogFile::DefaultFolder() / "molarion-lab.log", logError))
        std::cerr << "molarion-lab: " << logError << "\n";

    engine::Engine engine;
    if (options->seed) engine::Random::InitState(*options->seed);
    {
        engine::LogCapture load;
        if (std::string reason = scenes::LoadDatabase(); !reason.empty()) {
            std::cerr << "molarion-lab: " << scenes::DatabaseFailure(reason) << "\n";
            for (auto& l : load.Lines())
                if (l.level != engine::LogLevel::Info && l.text != reason) std::cerr << "  " << l.text << "\n";
            return 3;
        }
    }
    core::Mediator::Instance();
    if (options->quiz > 0) return PlayQuiz(engine, options->quiz, options->json);
    auto bench = scenes::BuildLabBench(engine);
    engine.Step(1.0 / 60); // the bench starts

    auto report = scenes::RunLab(engine, bench, options->steps, error);
    if (!report) {
        std::cerr << "molarion-lab: " << error << "\n";
        return 2;
    }
    if (report->failedRuns > 0) { // the contents are not what the steps make
        std::cerr << "molarion-lab: " << report->failedRuns << " reaction run(s) failed\n";
        for (auto& e : report->errors) std::cerr << "  " << e << "\n";
        return 1;
    }
    if (options->json) {
        std::cout << scenes::LabReportJson(*report) << "\n";
    } else {
        for (auto& c : report->contents) std::cout << c << "\n";
        for (auto& e : report->equations) std::cout << e << "\n";
    }
    return 0;
}
