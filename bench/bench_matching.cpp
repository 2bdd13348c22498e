// The reaction search on vessels drawn from the shipped database: time per
// call as the vessel grows (the number of subsets doubles with each substance;
// the reference's cost follows them, the indexed search's does not).
#include "BenchSetup.h"

#include "chemistry/ReactController.h"
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// A vessel of `n` different substances, each in its first state, drawn with
// a fixed seed so every run measures the same vessels.
std::vector<core::ElementPtr> Vessel(const core::Datas& d, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<core::ElementPtr> all = d.allElements;
    std::shuffle(all.begin(), all.end(), rng);
    std::vector<core::ElementPtr> vessel;
    for (int i = 0; i < n && i < static_cast<int>(all.size()); ++i) vessel.push_back(core::Element::Copy(*all[i]));
    return vessel;
}

using Search = std::vector<core::ReactionPtr> (*)(chemistry::ReactController&, const std::vector<core::ElementPtr>&);

std::vector<core::ReactionPtr> Engine(chemistry::ReactController& rc, const std::vector<core::ElementPtr>& v) {
    return rc.FindAllAvaiableReact(v);
}
std::vector<core::ReactionPtr> Indexed(chemistry::ReactController&, const std::vector<core::ElementPtr>& v) {
    return core::Utils::FindAllAvaiableReaction(v);
}
std::vector<core::ReactionPtr> Reference(chemistry::ReactController&, const std::vector<core::ElementPtr>& v) {
    return core::Utils::FindAllAvaiableReactionReference(v);
}

void Run(benchmark::State& state, Search search) {
    engine::Engine e;
    if (!benchmarks::LoadShippedDatabase(state)) return;
    auto* d = core::Datas::Instance();
    auto* rc = e.CreateObject("vessel")->AddComponent<chemistry::ReactController>();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::vector<core::ElementPtr>> vessels;
    for (unsigned s = 0; s < 8; ++s) vessels.push_back(Vessel(*d, n, 1234 + s));
    search(*rc, vessels[0]); // builds the index outside the timing
    size_t i = 0, found = 0;
    for (auto _ : state) {
        auto r = search(*rc, vessels[i++ % vessels.size()]);
        found += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["subsets"] = static_cast<double>(uint64_t{1} << n);
    state.counters["reactions_found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    engine::Log::SetConsoleEnabled(true);
}
// The engine's full search (indexed search plus the water-and-metal rule).
void BM_FindAllAvaiableReact(benchmark::State& state) { Run(state, Engine); }
// The indexed search alone, to read against the reference.
void BM_FindAllAvaiableReaction(benchmark::State& state) { Run(state, Indexed); }
// The straightforward search, every subset against every reaction; past 24
// substances one call takes minutes (and past 30 it refuses), so it stops there.
void BM_FindAllAvaiableReactionReference(benchmark::State& state) { Run(state, Reference); }
// Whole rounds over the eight vessels, so both searches see the same ones.
BENCHMARK(BM_FindAllAvaiableReact)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(30)->Arg(32)->Arg(40)->Iterations(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAllAvaiableReaction)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(30)->Arg(32)->Arg(40)->Iterations(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAllAvaiableReactionReference)->Arg(4)->Arg(8)->Arg(16)->Iterations(8)->Unit(benchmark::kMicrosecond);
// At 24 substances one call takes tens of seconds: a single one.
BENCHMARK(BM_FindAllAvaiableReactionReference)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
