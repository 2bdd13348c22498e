// molarion-lab: the lab without a window. Each argument is a step:
//   FORMULA | FORMULA@STATE   add a substance (solid, liquid, gas, wax, glue)
//   --burner on|off           switch the burner
//   --wait SECONDS            let simulated time pass
// then it runs until the lab is idle and prints the contents and equations.
#include "scenes/HeadlessLab.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace {

nlohmann::json Side(const auto& terms) {
    nlohmann::json side = nlohmann::json::array();
    for (auto& t : terms)
        side.push_back({{"formula", t->Element ? t->Element->Symbol : ""},
                        {"factor", t->Factor},
                        {"state", scenes::StateName(t->State ? t->State->ID : 0)}});
    return side;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << "usage: molarion-lab [--data DIR] [--json] STEP...\n"
                     "  FORMULA or FORMULA@STATE  add a substance (solid, liquid, gas, wax, glue)\n"
                     "  --burner on|off           switch the burner\n"
                     "  --wait SECONDS            let simulated time pass\n";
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
    engine::Log::SetConsoleEnabled(false);

    engine::Engine engine;
    core::Datas* datas = nullptr;
    {
        engine::LogCapture load;
        datas = core::Datas::Instance();
        if (!datas || datas->allElements.empty() || load.Count(engine::LogLevel::Error) > 0 ||
            load.Count(engine::LogLevel::Warning) > 0) {
            std::cerr << "molarion-lab: the database in " << engine::Resources::DataFolder().string()
                      << " failed to load\n";
            for (auto& l : load.Lines())
                if (l.level != engine::LogLevel::Info) std::cerr << "  " << l.text << "\n";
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
    if (options->json) {
        nlohmann::json out;
        out["contents"] = report->contents;
        out["equations"] = report->equations;
        out["reactions"] = nlohmann::json::array();
        for (auto& r : report->reactions)
            out["reactions"].push_back({{"id", r->ID},
                                        {"inputs", Side(r->Inputs)},
                                        {"outputs", Side(r->Outputs)},
                                        {"thermal", r->UseThermal},
                                        {"light", r->UseLight},
                                        {"catalyst", r->UseCatalyst}});
        out["log"] = report->log;
        std::cout << out.dump(2) << "\n";
    } else {
        for (auto& c : report->contents) std::cout << c << "\n";
        for (auto& e : report->equations) std::cout << e << "\n";
    }
    return 0;
}
