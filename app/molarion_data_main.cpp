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
#include "engine/CommandLine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "tools/Check.h"
#include "tools/Tables.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

engine::CommandLineProgram Program() {
    engine::CommandLineProgram p;
    p.name = "molarion-data";
    p.version = MOLARION_VERSION;
    p.usage = {"build [--source DIR] [--out DIR]", "check [--data DIR] [--baseline FILE] [--record]"};
    p.summary = "Builds the game's data tables from their readable source, and checks the tables the game\n"
                "loads (through the game's own loader), printing their figures.";
    p.options = {
        {"--source", "DIR",
         "build: the source folder (default: data/source of the checkout\n"
         "around the current folder)"},
        {"--out", "DIR", "build: where the tables go (default: Data/ beside the source folder)"},
        {"--data", "DIR",
         "check: the data folder holding Data/ (default: data/ of the checkout\n"
         "around the current folder, else the game's own data folder)"},
        {"--baseline", "FILE",
         "check: the figures to compare with (default: figures.txt of the\n"
         "data folder when no --data is given)"},
        {"--record", "", "check: write the figures of a passing check to the baseline"},
    };
    p.statuses = {{0, "the tables were written, or the check passed"},
                  {1, "the source has errors (nothing written), or the check failed"},
                  {2, "a usage error"}};
    return p;
}

// A baseline holds the figures, a few hundred bytes.
constexpr std::uintmax_t kMaxBaselineBytes = 1 << 20;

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
    const engine::CommandLineProgram program = Program();
    int status = 0;
    auto line = engine::ParseCommandLine(program, argc, argv, status);
    if (!line) return status;
    const auto words = line->Words();
    if (words.empty()) return engine::UsageError(program, "build or check?");
    if (words.size() > 1) return engine::UsageError(program, "unexpected argument '" + words[1] + "'");
    const std::string& command = words[0];
    std::map<std::string, fs::path> options;
    for (const auto& a : line->arguments)
        if (!a.option.empty()) options[a.option] = a.value;
    auto option = [&](const std::string& name) -> std::optional<fs::path> {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    };
    auto misplaced = [&](std::initializer_list<const char*> names) -> std::optional<std::string> {
        for (const char* n : names)
            if (options.contains(n)) return std::string(n) + " does not go with " + command;
        return std::nullopt;
    };
    if (command == "build") {
        if (auto m = misplaced({"--data", "--baseline", "--record"})) return engine::UsageError(program, *m);
        std::optional<fs::path> source = option("--source");
        if (!source) {
            auto root = CheckoutRoot();
            if (!root) {
                return engine::UsageError(program, "no data/source in the current folder or above it; "
                                                   "name the source folder with --source DIR");
            }
            source = *root / "data" / "source";
        }
        // The tables go beside the source folder, as data/source and data/Data.
        return Build(*source, option("--out").value_or(fs::absolute(*source).parent_path() / "Data"));
    }
    if (command == "check") {
        if (auto m = misplaced({"--source", "--out"})) return engine::UsageError(program, *m);
        std::optional<fs::path> baseline = option("--baseline");
        std::optional<fs::path> data = option("--data");
        if (!data) {
            // A checkout's tables when run inside one, else those the game loads.
            auto root = CheckoutRoot();
            data = root ? *root / "data" : engine::Resources::ResolveDataFolder(0, nullptr);
            if (!baseline) baseline = *data / "figures.txt";
        }
        if (options.contains("--record") && !baseline)
            return engine::UsageError(program, "--record with --data wants a --baseline FILE");
        // The figures are a few lines: a device, a folder or a huge file is
        // never a baseline (reading /dev/zero would not end).
        if (std::error_code ec; baseline && fs::exists(*baseline, ec)) {
            if (!fs::is_regular_file(*baseline, ec))
                return engine::UsageError(program, "--baseline wants a figures file; '" + baseline->string() +
                                                       "' is not a regular file");
            if (fs::file_size(*baseline, ec) > kMaxBaselineBytes)
                return engine::UsageError(program, "--baseline wants a figures file; '" + baseline->string() +
                                                       "' is larger than " + std::to_string(kMaxBaselineBytes) +
                                                       " bytes");
        }
        // The data folder, as for the game and the lab: the tables are in its Data/.
        return Check(*data, baseline, options.contains("--record"));
    }
    return engine::UsageError(program, "unknown command '" + command + "' (build or check)");
}
