// Typing into a text field, a character at a time as the keyboard sends them:
// the cost per character stays flat however much has been typed before.
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// N characters typed into a field with a label and a listener, as the
// game's fields have; the limit turns the flood away past its first
// thousand characters.
void BM_TypeIntoField(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const bool limited = state.range(1) != 0;
    engine::Engine e;
    auto* obj = e.CreateObject("field");
    auto* field = obj->AddComponent<engine::ui::TextField>();
    field->textComponent =
        engine::Ref<engine::ui::Text>(e.CreateObject("label", &obj->transform)->AddComponent<engine::ui::Text>());
    field->characterLimit = limited ? engine::ui::TextField::kDefaultCharacterLimit : 0;
    size_t changes = 0;
    field->onValueChanged.Subscribe([&changes](const std::string&) { ++changes; });
    for (auto _ : state) {
        state.PauseTiming();
        field->SetText("");
        state.ResumeTiming();
        for (size_t i = 0; i < n; ++i) field->Append("a");
    }
    benchmark::DoNotOptimize(changes);
    state.counters["ns_per_character"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// With the limit: 1,000,000 characters; without it, doubling lengths show
// the cost of one more character against the text already there.
BENCHMARK(BM_TypeIntoField)
    ->Args({1000000, 1})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({40000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
