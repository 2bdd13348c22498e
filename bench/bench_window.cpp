// The window: frames per second of the busiest lab drawn at 1280 x 720, and
// the time from start to the first drawn frame. Needs a display; run it
// under Xvfb to measure the software renderer:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/molarion_bench --benchmark_filter=Window
#include "BenchSetup.h"

#include "chemistry/ReactController.h"
#include "core/Utils.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/SdlCanvas.h"
#include "engine/ui/Widgets.h"
#include "lab/ContainerController.h"
#include "scenes/LabBench.h"
#include "support/ReactProbe.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

using benchmarks::ProcessCpuSeconds;

bool HasDisplay(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return false;
    }
    return true;
}

// The lab scene in a 1280 x 720 window without vsync, so frames run as fast
// as they draw. False (and the benchmark skipped) when it cannot open.
bool OpenLab(benchmark::State& state, engine::Engine& e, engine::sdl::FrontEnd& front) {
    return benchmarks::LoadShippedDatabase(state) && benchmarks::OpenLabWindow(state, e, front, false);
}

// Everything at once: liquid boiling with bubbles and a colour change, a
// gas cloud, fire, fireworks and an explosion, with the substance menu open.
void BM_WindowBusiestLab(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    engine::Engine e;
    engine::sdl::FrontEnd front(e);
    if (!OpenLab(state, e, front)) return;
    front.Frame(1.0 / 60);
    engine::ui::UiDriver(e).Click("Open menu");
    for (int i = 0; i < 30; ++i) front.Frame(1.0 / 60); // the menu fades in, its cards are built
    auto* container = e.FindObjectOfType<lab::ContainerController>();
    auto* reactor = e.FindObjectOfType<chemistry::ReactController>();
    if (!container || !reactor) {
        state.SkipWithError("the lab scene has no vessel");
        return;
    }
    auto busy = [&] {
        container->ShowLiquid();
        container->SetLiquidFill(0.45f);
        chemistry::ReactControllerProbe(reactor).StartBoiling();
        chemistry::ReactControllerProbe(reactor).StartBubble();
        reactor->SetTargetColor(core::Utils::State_Liquid, {0.1f, 0.3f, 0.9f, 1});
        chemistry::ReactControllerProbe(reactor).StartChangeLiquidColor(nullptr);
        reactor->SetTargetColor(core::Utils::State_Air, {0.6f, 0.4f, 0.1f, 1});
        chemistry::ReactControllerProbe(reactor).GenerateGas();
        chemistry::ReactControllerProbe(reactor).StartFire();
        chemistry::ReactControllerProbe(reactor).StartExplosiveWithFireworks();
        chemistry::ReactControllerProbe(reactor).StartExplosive();
    };
    busy();
    for (int i = 0; i < 20; ++i) front.Frame(1.0 / 60); // every effect under way
    int frames = 0;
    // The renderer may rasterize on threads of its own (Mesa's llvmpipe):
    // the CPU of the whole process is what a frame costs.
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        front.Frame(1.0 / 60);
        // Bursts die down; set them off again every four seconds of game time.
        if (++frames % 240 == 0) {
            state.PauseTiming();
            busy();
            state.ResumeTiming();
        }
    }
    state.counters["process_cpu_ms"] = (ProcessCpuSeconds() - cpu0) * 1000 / static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The room behind the bench is painted once and kept.
    state.counters["layer_paints"] = front.GetCanvas() ? front.GetCanvas()->LayerPaints() : -1;
    state.SetLabel(front.GetWindow().RendererName() + " renderer");
}
BENCHMARK(BM_WindowBusiestLab)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// From nothing to the first frame on the screen: engine, database, scene,
// window, fonts and the first draw.
void BM_WindowFirstFrame(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    for (auto _ : state) {
        std::optional<engine::Engine> e;
        e.emplace();
        std::optional<engine::sdl::FrontEnd> front;
        front.emplace(*e);
        if (!OpenLab(state, *e, *front)) return;
        front->Frame(1.0 / 60);
        state.PauseTiming();
        front.reset();
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The scene the browser test times (tests/browser/game_page.mjs): sodium in
// water, fizzing and burning, the equation shown, the menu closed; the same
// 1280 x 720. The page's figure is the work of each animation frame.
void BM_WindowSodiumWater(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    engine::Engine e;
    engine::sdl::FrontEnd front(e);
    if (!OpenLab(state, e, front)) return;
    engine::ui::UiDriver driver(e);
    auto add = [&](const char* formula, int stateId) {
        for (int i = 0; i < 30; ++i) front.Frame(1.0 / 60);
        driver.Click("Open menu");
        for (int i = 0; i < 30; ++i) front.Frame(1.0 / 60);
        if (auto* field = driver.FocusedField()) field->SetText("");
        driver.Type("", formula);
        for (int i = 0; i < 12; ++i) front.Frame(1.0 / 60);
        auto* card = scenes::FindCardButton(e, formula, stateId);
        return card && card->Press();
    };
    if (!add("Na", core::Utils::State_Solid) || !add("H2O", core::Utils::State_Liquid)) {
        state.SkipWithError("no card for sodium or water");
        return;
    }
    for (int i = 0; i < 120; ++i) front.Frame(1.0 / 60); // the reaction under way, as the page's timing starts
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) front.Frame(1.0 / 60);
    state.counters["process_cpu_ms"] = (ProcessCpuSeconds() - cpu0) * 1000 / static_cast<double>(state.iterations());
    state.SetLabel(front.GetWindow().RendererName() + " renderer");
}
BENCHMARK(BM_WindowSodiumWater)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

} // namespace
