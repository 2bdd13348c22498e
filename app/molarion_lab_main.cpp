// molarion-lab: the lab without a window. Each argument is a step:
//   FORMULA | FORMULA@STATE   add a substance (solid, liquid, gas, wax, glue)
//   --burner on|off           switch the burner
//   --lamp on|off             switch the lamp over the vessel
//   --wait SECONDS            let simulated time pass
//   --empty                   press the lab's Empty control
// or, with --quiz N, plays quiz questions 1 to N as a player would.
// then it runs until the lab is idle and prints the contents and equations.
// Its help (Program below) lists the options and exit statuses.
#include "app/DataOption.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/CommandLine.h"
#include "engine/Log.h"
#include "engine/LogFile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "scenes/HeadlessLab.h"
#include "scenes/QuizScene.h"

#include <cstdio>
#include <iostream>

namespace {

engine::CommandLineProgram Program() {
    engine::CommandLineProgram p;
    p.name = "molarion-lab";
    p.version = MOLARION_VERSION;
    p.usage = {"[--data DIR] [--json] [--verbose] STEP...", "[--data DIR] [--json] [--verbose] --quiz N"};
    p.summary = "The lab without a window: each STEP in turn, then it runs until the lab is idle and prints\n"
                "the contents and the equations of the reactions that took place.";
    p.options = {
        app::DataOption(),
        {"--json", "", "print one JSON object (with every log line) instead of text"},
        {"--verbose", "", "every log line on standard error as it is written"},
        {"--burner", "on|off", "step: switch the burner"},
        {"--lamp", "on|off", "step: switch the lamp over the vessel"},
        {"--wait", "SECONDS", "step: let simulated time pass"},
        {"--empty", "", "step: press the lab's Empty control"},
        {"--quiz", "N", "play quiz questions 1 to N as a player would, instead of steps"},
        {"--seed", "N", "the seed of the random draws (rewards); a fixed one without it"},
    };
    p.details = "Steps:\n"
                "  FORMULA or FORMULA@STATE  add a substance; STATE is solid, liquid, gas, wax or glue\n"
                "  --burner, --lamp, --wait, --empty as above, in the order given\n"
                "\n"
                "Example: molarion-lab Na H2O";
    p.statuses = {{0, "done"},
                  {1, "a reaction run failed (with --quiz: a question could not be passed)"},
                  {2, "a usage error or a bad step"},
                  {3, "the database failed to load"}};
    return p;
}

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
    const engine::CommandLineProgram program = Program();
    int status = 0;
    auto line = engine::ParseCommandLine(program, argc, argv, status);
    if (!line) return status;
    if (line->arguments.empty()) { // nothing to do: say what it does
        std::cerr << program.Help();
        return engine::kUsageError;
    }
    // --verbose: the log on standard error as it is written, every line.
    const bool verbose = line->Has("--verbose");
    engine::CommandLine steps = *line;
    std::erase_if(steps.arguments, [](const auto& a) { return a.option == "--verbose"; });
    const std::vector<std::string> args = steps.Flattened();
    std::string error;
    auto options = scenes::ParseLabArguments(args, error);
    if (!options) {
        return engine::UsageError(program, error);
    }
    if (options->quiz == 0 && options->steps.empty()) return engine::UsageError(program, "no step to run");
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
