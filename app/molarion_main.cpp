// The game. Until the window front end lands it runs the engine headless for
// a few frames and says so.
#include "core/Mediator.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int frames = 120;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: molarion [--data DIR] [--frames N]\n");
            return 0;
        }
    }
    engine::Resources::ResolveDataFolder(argc, argv);

    engine::Engine engine;
    engine.SetSettings(engine::SettingsStore::OpenFile(engine::SettingsStore::DefaultPath()));
    core::Mediator::Instance();

    engine::HeadlessRunner runner(engine);
    runner.Frames(frames);
    std::printf("Molarion %s: no window front end yet; ran %d frames headless (%.2f s of game time, %llu fixed steps).\n",
                "0.1", frames, engine.Time(), static_cast<unsigned long long>(engine.FixedStepCount()));
    std::printf("Data folder: %s\n", engine::Resources::DataFolder().string().c_str());
    std::printf("Settings: %s\n", engine.Settings().Path().string().c_str());
    return 0;
}
