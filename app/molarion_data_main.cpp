// molarion-data: builds the game's data tables from data/source and checks
// the tables the game loads.
//   molarion-data build [--source DIR] [--out DIR]
// Without --source the source is data/source of the checkout around the
// current folder; the tables go to Data/ beside the source folder.
//   molarion-data check [--data DIR] [--baseline FILE] [--record]
// DIR is the data folder holding Data/, as for the game and the lab. The
// check prints its figures beside those of the baseline (by default
// data/figures.txt when the shipped tables are checked); --record writes the
// figures of a passing check there, once a change is accepted.
#include "engine/Log.h"
#include "engine/Resources.h"
#include "tools/Check.h"
#include "tools/Tables.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::cerr << "usage: molarion-data build [--source DIR] [--out DIR]\n"
                 "       molarion-data check [--data DIR] [--baseline FILE] [--record]\n";
    return 2;
}

// The checkout holding data/source: the current folder or one above it.
// Nothing else: an installed copy edits only a source folder it is given.
std::optional<fs::path> CheckoutRoot() {
    std::error_code ec;
    for (fs::path dir = fs::current_path(ec); !ec && !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "data" / "source", ec)) return dir;
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

int Build(const fs::path& source, const fs::path& out) {
    tools::BuildResult result = tools::BuildFromFolder(source);
    for (const auto& w : result.warnings) std::cerr << "warning: " << w.Text() << "\n";
    for (const auto& e : result.errors) std::cerr << "error: " << e.Text() << "\n";
    if (!result.Ok()) {
        std::cerr << result.errors.size() << " error(s) in " << source.string() << "; nothing written\n";
        return 1;
    }
    if (std::string error = tools::WriteTables(result.tables, out); !error.empty()) {
        std::cerr << "error: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << result.tables.size() << " tables to " << out.string() << "\n";
    return 0;
}

int Check(const fs::path& data, const std::optional<fs::path>& baseline, bool record) {
    engine::Log::SetConsoleEnabled(false); // the loader's lines come back as failures
    tools::CheckReport report = tools::CheckFolder(data);
    std::optional<tools::Figures> before;
    if (baseline) {
        if (auto text = engine::Resources::ReadFile(*baseline)) before = tools::ParseFigures(*text);
        if (before)
            std::cout << "figures now, beside " << baseline->string() << ":\n";
        else if (!record)
            std::cout << "no figures in " << baseline->string() << " to compare with\n";
    }
    std::cout << tools::FiguresText(report.figures, before);
    if (report.Ok() && record && baseline) {
        std::ofstream out(*baseline, std::ios::binary | std::ios::trunc);
        out << "# The figures of the last accepted tables; molarion-data check --record writes them.\n"
            << tools::FiguresText(report.figures);
        out.close();
        if (!out) {
            std::cerr << "error: cannot write " << baseline->string() << "\n";
            return 1;
        }
        std::cout << "recorded the figures in " << baseline->string() << "\n";
    }
    if (report.Ok()) return 0;
    for (const auto& f : report.failures) std::cout << "FAIL " << f << "\n";
    std::cout << report.failures.size() << " failure(s)\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string_view command = argv[1];
    std::map<std::string, fs::path> options;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--source" || arg == "--out" || arg == "--data" || arg == "--baseline") && i + 1 < argc)
            options[arg] = argv[++i];
        else if (arg == "--record")
            options[arg] = fs::path();
        else if (arg.starts_with("--data=")) // as the game and the lab take it
            options["--data"] = arg.substr(7);
        else
            return Usage();
    }
    auto option = [&](const std::string& name) -> std::optional<fs::path> {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    };
    if (command == "build") {
        if (options.contains("--data") || options.contains("--baseline") || options.contains("--record")) return Usage();
        std::optional<fs::path> source = option("--source");
        if (!source) {
            auto root = CheckoutRoot();
            if (!root) {
                std::cerr << "molarion-data: no data/source in the current folder or above it; "
                             "name the source folder with --source DIR\n";
                return 2;
            }
            source = *root / "data" / "source";
        }
        // The tables go beside the source folder, as data/source and data/Data.
        return Build(*source, option("--out").value_or(fs::absolute(*source).parent_path() / "Data"));
    }
    if (command == "check") {
        if (options.contains("--source") || options.contains("--out")) return Usage();
        std::optional<fs::path> baseline = option("--baseline");
        std::optional<fs::path> data = option("--data");
        if (!data) {
            // A checkout's tables when run inside one, else those the game loads.
            auto root = CheckoutRoot();
            data = root ? *root / "data" : engine::Resources::ResolveDataFolder(0, nullptr);
            if (!baseline) baseline = *data / "figures.txt";
        }
        if (options.contains("--record") && !baseline) return Usage();
        // The data folder, as for the game and the lab: the tables are in its Data/.
        return Check(*data, baseline, options.contains("--record"));
    }
    return Usage();
}
