// Loading the shipped chemistry database next to a baseline that
// only reads the same bytes and cuts them into rows and fields: the loader
// should stay within a few times the baseline.
//
// The tables are read from MOLARION_SOURCE_DIR/data, or from $MOLARION_DATA
// when set (to try other databases), either as DIR/Data/<name>.txt (the
// game's resource paths) or as DIR/<name>.txt. Without the ten tables the
// benchmarks are skipped with an error. The freeing of the loaded tables is
// not timed: the game never frees them.
#include "core/Datas.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The comma-separated tables (all but the quote file) and the quote file.
constexpr std::array<std::string_view, 10> kTables = {
    core::Datas::ElementsPath,        core::Datas::InputsPath,          core::Datas::OutputsPath,
    core::Datas::ReactionsPath,       core::Datas::StatesPath,          core::Datas::ElementStatesPath,
    core::Datas::PhenomenonTypesPath, core::Datas::ReactionPhenomenaPath, core::Datas::LanguagesPath,
    core::Datas::QuestionsPath,
};

std::filesystem::path DataFolder() {
    if (const char* env = std::getenv("MOLARION_DATA"); env && *env) return env;
    return std::filesystem::path(MOLARION_SOURCE_DIR) / "data";
}

// The game reads "Data/nguyen_to" inside the data folder (DIR/Data/nguyen_to.txt).
// Tables written straight into the folder (DIR/nguyen_to.txt) are read too.
bool FlatLayout() {
    std::error_code ec;
    return !std::filesystem::is_directory(DataFolder() / "Data", ec);
}

std::optional<std::string> FromDisk(std::string_view path) {
    static const bool flat = FlatLayout();
    if (flat && path.starts_with("Data/")) path.remove_prefix(5);
    return engine::Resources::LoadText(path);
}

// The eleven texts, read once; missing tables are listed.
struct Database {
    std::map<std::string, std::string, std::less<>> texts;
    std::string missing;
    size_t rows = 0;  // non-empty rows of the ten tables
    size_t bytes = 0; // all eleven resources
};

// Cuts at CR LF and commas as the loader does; returns the number of rows
// and adds the fields to `fields`.
size_t SplitRows(std::string_view text, std::vector<std::string_view>& scratch, size_t& fields) {
    size_t rows = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(pos, end - pos);
        pos = end + 2;
        if (row.empty()) continue;
        ++rows;
        scratch.clear();
        size_t from = 0;
        for (;;) {
            size_t comma = row.find(',', from);
            if (comma == std::string_view::npos) {
                scratch.push_back(row.substr(from));
                break;
            }
            scratch.push_back(row.substr(from, comma - from));
            from = comma + 1;
        }
        fields += scratch.size();
        benchmark::DoNotOptimize(scratch.data());
    }
    return rows;
}

const Database& Shipped() {
    static const Database db = [] {
        Database d;
        engine::Log::SetConsoleEnabled(false); // the loader's log lines are not what is measured
        engine::Resources::SetDataFolder(DataFolder());
        std::vector<std::string_view> scratch;
        size_t fields = 0;
        for (auto path : kTables) {
            auto text = FromDisk(path);
            if (!text) {
                d.missing += (d.missing.empty() ? "" : ", ") + std::string(path);
                continue;
            }
            d.rows += SplitRows(*text, scratch, fields);
            d.bytes += text->size();
            d.texts.emplace(std::string(path), std::move(*text));
        }
        if (auto quotes = FromDisk(core::Datas::QuotesPath)) {
            d.bytes += quotes->size();
            d.texts.emplace(std::string(core::Datas::QuotesPath), std::move(*quotes));
        }
        return d;
    }();
    return db;
}

bool SkipWithoutTables(benchmark::State& state) {
    const Database& db = Shipped();
    if (db.missing.empty()) return false;
    std::string message = "no shipped tables under " + DataFolder().string() + " (missing " + db.missing +
                          "); build them with molarion-data build";
    state.SkipWithError(message.c_str());
    return true;
}

void Report(benchmark::State& state, const Database& db) {
    state.counters["rows"] = static_cast<double>(db.rows);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(db.rows), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(db.bytes));
}

// The game's start-up: read the eleven resources and parse them.
void BM_DatasLoad(benchmark::State& state) {
    if (SkipWithoutTables(state)) return;
    const Database& db = Shipped();
    for (auto _ : state) {
        auto d = std::make_unique<core::Datas>();
        d->Load(FromDisk);
        benchmark::DoNotOptimize(d->allReactions.data());
        // The game never frees its tables: freeing is not part of the load.
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    Report(state, db);
}
BENCHMARK(BM_DatasLoad)->Unit(benchmark::kMicrosecond);

// Baseline: read the same resources and cut them into rows and fields.
void BM_ReadAndSplit(benchmark::State& state) {
    if (SkipWithoutTables(state)) return;
    const Database& db = Shipped();
    std::vector<std::string_view> scratch;
    for (auto _ : state) {
        size_t fields = 0;
        for (auto path : kTables) {
            auto text = FromDisk(path);
            if (text) SplitRows(*text, scratch, fields);
        }
        auto quotes = FromDisk(core::Datas::QuotesPath);
        benchmark::DoNotOptimize(quotes);
        benchmark::DoNotOptimize(fields);
    }
    Report(state, db);
}
BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMicrosecond);

// The parsing alone, from texts already in memory.
void BM_DatasParse(benchmark::State& state) {
    if (SkipWithoutTables(state)) return;
    const Database& db = Shipped();
    auto fromMemory = [&db](std::string_view path) -> std::optional<std::string> {
        auto it = db.texts.find(path);
        if (it == db.texts.end()) return std::nullopt;
        return it->second;
    };
    for (auto _ : state) {
        auto d = std::make_unique<core::Datas>();
        d->Load(fromMemory);
        benchmark::DoNotOptimize(d->allReactions.data());
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    Report(state, db);
}
BENCHMARK(BM_DatasParse)->Unit(benchmark::kMicrosecond);

// Baseline of the parsing alone: copy the texts (as Load does) and split them.
void BM_CopyAndSplit(benchmark::State& state) {
    if (SkipWithoutTables(state)) return;
    const Database& db = Shipped();
    std::vector<std::string_view> scratch;
    for (auto _ : state) {
        size_t fields = 0;
        for (const auto& [path, text] : db.texts) {
            std::string copy = text;
            if (path != core::Datas::QuotesPath) SplitRows(copy, scratch, fields);
            benchmark::DoNotOptimize(copy.data());
        }
        benchmark::DoNotOptimize(fields);
    }
    Report(state, db);
}
BENCHMARK(BM_CopyAndSplit)->Unit(benchmark::kMicrosecond);

} // namespace
