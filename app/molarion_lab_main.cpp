// molarion-lab: the lab without a window. Each argument is a step:
//   FORMULA | FORMULA@STATE   add a substance (solid, liquid, gas, wax, glue)
//   --burner on|off           switch the burner
//   --wait SECONDS            let simulated time pass
//   --empty                   press the lab's Empty control
// then it runs until the lab is idle and prints the contents and equations.
// Exit status: 0 done, 1 a reaction run failed, 2 a bad step, 3 the database
// failed to load.
#include "scenes/HeadlessLab.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Log.h"
#include "engine/LogFile.h"
#include "engine/Resources.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --verbose: the log on standard error as it is written, every line.
    const bool verbose = std::erase(args, std::string("--verbose")) > 0;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << "usage: molarion-lab [--data DIR] [--json] [--verbose] STEP...\n"
                     "  FORMULA or FORMULA@STATE  add a substance (solid, liquid, gas, wax, glue)\n"
                     "  --burner on|off           switch the burner\n"
                     "  --wait SECONDS            let simulated time pass\n"
                     "  --empty                   press the lab's Empty control\n";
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
