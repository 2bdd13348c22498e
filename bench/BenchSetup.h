#pragma once
// What the benchmarks share: the checkout's shipped database, the process's
// CPU clock, and the lab scene in a 1280 x 720 window.
#include "engine/Engine.h"
#include "engine/sdl/FrontEnd.h"

#include <benchmark/benchmark.h>

namespace benchmarks {

// The console log off, the data folder of the checkout, its tables loaded
// and the bus made. False (and the benchmark skipped) without a database.
bool LoadShippedDatabase(benchmark::State& state);

// CPU seconds of the whole process, every thread counted.
double ProcessCpuSeconds();

// Opens the window without vsync, sounds on the dummy driver, and loads the
// lab scene. Offscreen: hidden, on SDL's offscreen video driver and its
// software renderer (no display needed; later windows get the real display
// again). False (and the benchmark skipped) when the window cannot open.
bool OpenLabWindow(benchmark::State& state, engine::Engine& e, engine::sdl::FrontEnd& front, bool offscreen);

} // namespace benchmarks
