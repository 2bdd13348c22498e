/*
 * Prepares the process for benchmarks that need the game's tables or a window. A failed step both
 * marks the state as skipped and returns false, so the caller must leave before its timing loop.
 * Order matters: the data folder is set before the tables are first asked for, and the lab scene
 * is registered before it is loaded.
 */
#include "BenchSetup.h"

#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "scenes/LabScene.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace benchmarks {

bool LoadShippedDatabase(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::Resources::SetDataFolder(std::filesystem::path(MOLARION_SOURCE_DIR) / "data");
    auto* d = core::Datas::Instance();
    if (!d || d->allReactions.empty()) {
        state.SkipWithError("no shipped database");
        return false;
    }
    core::Mediator::Instance();
    return true;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool OpenLabWindow(benchmark::State& state, engine::Engine& e, engine::sdl::FrontEnd& front, bool offscreen) {
    // The final 0 keeps a driver already set in the environment; the 1 in the offscreen calls
    // replaces it.
    setenv("SDL_AUDIODRIVER", "dummy", 0); // the sounds are not what is measured
    if (offscreen) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }
    engine::sdl::WindowOptions options;
    options.vsync = false;
    options.hidden = offscreen;
    std::string error;
    const bool opened = front.Open(options, error);
    if (offscreen) {
        // Done before `opened` is checked, so a failed open clears them too.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }
    if (!opened) {
        state.SkipWithError(error.c_str());
        return false;
    }
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
    return true;
}

} // namespace benchmarks
