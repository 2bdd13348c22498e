// The headless lab: a whole experiment on the shipped database, and single
// frames of a busy vessel.
#include "BenchSetup.h"

#include "core/Utils.h"
#include "engine/HeadlessRunner.h"
#include "scenes/HeadlessLab.h"
#include "support/ReactProbe.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using benchmarks::LoadShippedDatabase;
using benchmarks::ProcessCpuSeconds;

// Five adds with reactions, fire, custom effects, boiling and the burner,
// then the lab until idle. Reports simulated seconds per real second.
void BM_LabExperiment(benchmark::State& state) {
    std::string error;
    auto options = scenes::ParseLabArguments(
        {"K", "H2O", "Zn", "HCl@liquid", "CuSO4@liquid", "--burner", "on", "--wait", "15"}, error);
    double simulated = 0, real = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            engine::Engine e;
            if (!LoadShippedDatabase(state)) return;
            auto bench = scenes::BuildLabBench(e);
            e.Step(1.0 / 60);
            const double t0 = e.Time();
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            const double cpu0 = ProcessCpuSeconds();
            auto report = scenes::RunLab(e, bench, options->steps, error);
            real += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpu += ProcessCpuSeconds() - cpu0;
            simulated += e.Time() - t0;
            benchmark::DoNotOptimize(report);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["simulated_s_per_real_s"] = simulated / real;
    // The same per second of CPU: what a machine shared with other work shows.
    state.counters["simulated_s_per_cpu_s"] = simulated / cpu;
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LabExperiment)->Unit(benchmark::kMillisecond);

// One 1/60 s frame of a vessel with fire, boiling, fireworks, gas and a
// colour change going on.
void BM_BusyVesselFrame(benchmark::State& state) {
    engine::Engine e;
    if (!LoadShippedDatabase(state)) return;
    auto bench = scenes::BuildLabBench(e);
    e.Step(1.0 / 60);
    auto busy = [&] {
        bench.container->ShowLiquid();
        bench.container->SetLiquidFill(0.3f);
        chemistry::ReactControllerProbe(bench.reactor).StartFire();
        chemistry::ReactControllerProbe(bench.reactor).StartBoiling();
        chemistry::ReactControllerProbe(bench.reactor).StartExplosive();
        chemistry::ReactControllerProbe(bench.reactor).StartExplosiveWithFireworks();
        bench.reactor->SetTargetColor(core::Utils::State_Air, {0.6f, 0.4f, 0.1f, 1});
        chemistry::ReactControllerProbe(bench.reactor).GenerateGas();
        chemistry::ReactControllerProbe(bench.reactor).StartBubble();
        bench.reactor->SetTargetColor(core::Utils::State_Liquid, {0.1f, 0.3f, 0.9f, 1});
        chemistry::ReactControllerProbe(bench.reactor).StartChangeLiquidColor(nullptr);
    };
    busy();
    int frames = 0;
    for (auto _ : state) {
        e.Step(1.0 / 60);
        if (++frames % 240 == 0) {
            state.PauseTiming();
            busy();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BusyVesselFrame)->Unit(benchmark::kMicrosecond);

} // namespace
