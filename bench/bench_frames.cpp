// Frames of the lab as the window draws them, without a display: SDL's
// offscreen video driver and its software renderer, the same SdlCanvas and
// front end as the window. The substance menu open on a wide search, the
// lab with the menu closed, and one keystroke of the search.
//   build/bench/molarion_bench --benchmark_filter='Menu|Keystroke'
#include "BenchSetup.h"

#include "engine/sdl/FrontEnd.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The lab in a hidden 1280 x 720 window on the offscreen driver, drawn by
// the software renderer, ten frames in. False (and the benchmark skipped)
// when it cannot open.
bool OpenHeadlessLab(benchmark::State& state, engine::Engine& e, engine::sdl::FrontEnd& front) {
    if (!benchmarks::LoadShippedDatabase(state) || !benchmarks::OpenLabWindow(state, e, front, true)) return false;
    for (int i = 0; i < 10; ++i) front.Frame(1.0 / 60);
    return true;
}

// Opens the substance menu and lets it fade in.
void OpenMenu(engine::Engine& e, engine::sdl::FrontEnd& front) {
    engine::ui::UiDriver(e).Click(scenes::kMenuButtonName);
    for (int i = 0; i < 30; ++i) front.Frame(1.0 / 60);
}

void MeasureFrames(benchmark::State& state, engine::sdl::FrontEnd& front) {
    for (auto _ : state) front.Frame(1.0 / 60);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(front.GetWindow().RendererName() + " renderer");
}

// One frame with the menu open on "H": a few hundred matching cards, most
// of them scrolled out of sight.
void BM_MenuWideSearchFrame(benchmark::State& state) {
    engine::Engine e;
    engine::sdl::FrontEnd front(e);
    if (!OpenHeadlessLab(state, e, front)) return;
    OpenMenu(e, front);
    if (!engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, "H")) {
        state.SkipWithError("no search field");
        return;
    }
    for (int i = 0; i < 10; ++i) front.Frame(1.0 / 60);
    double cards = 0;
    if (auto* grid = e.Find("Card grid"))
        for (auto* card : grid->transform.Children()) cards += card->Owner().ActiveSelf() ? 1 : 0;
    state.counters["cards"] = cards;
    MeasureFrames(state, front);
}
BENCHMARK(BM_MenuWideSearchFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same lab with the menu closed.
void BM_MenuClosedFrame(benchmark::State& state) {
    engine::Engine e;
    engine::sdl::FrontEnd front(e);
    if (!OpenHeadlessLab(state, e, front)) return;
    MeasureFrames(state, front);
}
BENCHMARK(BM_MenuClosedFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

// One keystroke in the open menu: the typing aid, the search and the grid's
// new arrangement. The keystrokes type "HCl" and erase it again, so wide and
// narrow searches both count.
void BM_SearchKeystroke(benchmark::State& state) {
    engine::Engine e;
    engine::sdl::FrontEnd front(e);
    if (!OpenHeadlessLab(state, e, front)) return;
    OpenMenu(e, front);
    auto* fieldObj = e.Find(scenes::kSearchFieldName);
    auto* field = fieldObj ? fieldObj->GetComponent<engine::ui::TextField>() : nullptr;
    if (!field) {
        state.SkipWithError("no search field");
        return;
    }
    // What the field reads after each keystroke (the typing aid's own form).
    const std::vector<std::string> texts = {"H", "HC", "HCl", "HC", "H", ""};
    size_t at = 0;
    double withFrame = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        field->SetText(texts[at]);
        engine::ui::ArrangeGrids(e);
        at = (at + 1) % texts.size();
        // New cards start, and replaced ones go, in the next frame: the
        // keystroke with its frame is counted beside it.
        state.PauseTiming();
        front.Frame(1.0 / 60);
        withFrame += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["with_frame_ms"] = withFrame / static_cast<double>(state.iterations());
}
// Each keystroke waits for a whole frame: a fixed count keeps the run short.
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(120);

} // namespace
