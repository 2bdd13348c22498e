// Frame overhead of the engine and the cost of the message bus.
#include "core/Mediator.h"
#include "engine/Engine.h"
#include "engine/Log.h"

#include <benchmark/benchmark.h>

namespace {

struct Empty : engine::Component {
    void Update() override {}
};

struct Waiter : engine::Component {
    engine::Routine Loop() {
        for (;;) co_await engine::NextFrame{};
    }
};

struct Subscriber : engine::Component {
    int received = 0;
    void On(const engine::Value&) { ++received; }
};

// One frame with 10,000 active components whose Update does nothing.
void BM_FrameWithEmptyUpdates(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    for (int i = 0; i < n; ++i) e.CreateObject("c")->AddComponent<Empty>();
    e.Step(1.0 / 60); // Start
    for (auto _ : state) e.Step(1.0 / 60);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithEmptyUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One frame with 10,000 routines, each waiting one frame.
void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e;
    auto* host = e.CreateObject("host")->AddComponent<Waiter>();
    for (int i = 0; i < n; ++i) host->StartRoutine(host->Loop());
    e.Step(1.0 / 60);
    for (auto _ : state) e.Step(1.0 / 60);
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Notify to 100 subscribers, then the 100 frames that deliver it. The frames
// themselves are nearly empty, so this is the bus's cost per delivery plus a
// bare frame.
void BM_BusNotifyAndDeliver(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Log::SetConsoleEnabled(false);
    engine::Engine e;
    auto* bus = core::Mediator::Instance();
    std::vector<Subscriber*> subs;
    for (int i = 0; i < n; ++i) {
        auto* s = e.CreateObject("s")->AddComponent<Subscriber>();
        bus->Register(core::MediatorMessage::ShowEquation, core::MediatorHandler(s, &Subscriber::On));
        subs.push_back(s);
    }
    e.Step(1.0 / 60);
    for (auto _ : state) {
        bus->Notify(core::MediatorMessage::ShowEquation, engine::Value(1));
        for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
    }
    if (subs.front()->received != static_cast<int>(state.iterations())) state.SkipWithError("deliveries lost");
    state.counters["ns_per_delivery"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_BusNotifyAndDeliver)->Arg(100)->Unit(benchmark::kMicrosecond);

// A bare frame with only the bus in it, to read the one above against.
void BM_BareFrame(benchmark::State& state) {
    engine::Engine e;
    core::Mediator::Instance();
    e.Step(1.0 / 60);
    for (auto _ : state) e.Step(1.0 / 60);
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kNanosecond);

} // namespace
