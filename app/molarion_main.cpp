// The game in a window, from the front end (sign-in and the choice of mode). Scripts drive it as a player would
// (`--script FILE`, see engine/Script.h); `--headless` runs it without a
// window for a number of frames.
#include "account/GameManager.h"
#include "core/Mediator.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/LogFile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Script.h"
#include "engine/SettingsStore.h"
#include "engine/sdl/FrontEnd.h"
#include "lab/ElementListController.h"
#include "scenes/AdsScene.h"
#include "scenes/DataErrorScene.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabBench.h"
#include "scenes/LabScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/QuizScene.h"
#include "ui/Controls.h"
#include "ui/LanguageController.h"
#include "ui/NotificationPush.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: molarion [--data DIR] [--scene NAME] [--script FILE] [--size WxH] [--headless] [--frames N]\n"
    "  --scene NAME    the scene to start in (default \"Loading Scene\"; LabScene for the lab,\n"
    "                  AdsScene for the house ads)\n"
    "  --script FILE   run the commands of FILE, one a line:\n"
    "                    click NAME|LABEL | type TEXT | clear [FIELD] | key NAME | scroll NAME POSITION\n"
    "                    wait SECONDS\n"
    "                    press FORMULA[@STATE] | screenshot FILE.png | quit\n"
    "  --size WxH      the window's size in points (default 1280x720; 720x1280 is portrait)\n"
    "  --headless      no window: frames of 1/60 s (no screenshots)\n"
    "  --verbose       every log line on standard error, not only warnings and errors\n"
    "                  (all of them go to $XDG_STATE_HOME/molarion/molarion.log)\n"
    "  --frames N      stop after N frames (headless without a script: 120)\n"
    "  --seed N        draw the game's random numbers from seed N (for tests; a fresh seed each start\n"
    "                  without it)\n";

struct Options {
    std::string scene = account::kLoadingScene;
    std::string script;
    bool headless = false;
    bool verbose = false;
    long frames = -1;
    int width = 1280, height = 720;
    std::optional<uint32_t> seed;
};

std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            std::exit(0);
        } else if (a == "--scene") {
            const char* v = value();
            if (!v) return std::nullopt;
            o.scene = v;
        } else if (a == "--script") {
            const char* v = value();
            if (!v) return std::nullopt;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(v, ec)) {
                std::fprintf(stderr, "molarion: --script wants a script file; '%s' is %s\n", v,
                             std::filesystem::is_directory(v, ec) ? "a folder" : "not a file that can be read");
                return std::nullopt;
            }
            o.script = v;
        } else if (a == "--frames") {
            const char* v = value();
            char* end = nullptr;
            errno = 0;
            o.frames = v ? std::strtol(v, &end, 10) : -1;
            if (!v || !*v || *end != '\0' || errno == ERANGE || o.frames < 0 || o.frames > INT_MAX) {
                std::fprintf(stderr, "molarion: --frames wants a whole number from 0 to %d (got '%s')\n", INT_MAX,
                             v ? v : "");
                return std::nullopt;
            }
        } else if (a == "--seed") {
            const char* v = value();
            char* end = nullptr;
            errno = 0;
            const unsigned long seed = v ? std::strtoul(v, &end, 10) : 0;
            if (!v || !*v || *v == '-' || *end != '\0' || errno == ERANGE || seed > UINT32_MAX) {
                std::fprintf(stderr, "molarion: --seed wants a whole number from 0 to %u (got '%s')\n", UINT32_MAX,
                             v ? v : "");
                return std::nullopt;
            }
            o.seed = static_cast<uint32_t>(seed);
        } else if (a == "--size") {
            const char* v = value();
            int w = 0, h = 0;
            char tail = 0;
            if (!v || std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 320 || h < 320 || w > 8192 || h > 8192) {
                std::fprintf(stderr, "molarion: --size wants WIDTHxHEIGHT, each 320 to 8192 (got '%s')\n",
                             v ? v : "");
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--data") {
            ++i; // read by Resources::ResolveDataFolder
        } else if (a.rfind("--data=", 0) != 0) {
            std::fprintf(stderr, "molarion: unknown argument '%s'\n", a.c_str());
            return std::nullopt;
        }
    }
    return o;
}

// `press FORMULA@STATE`: the first card in the menu with that formula (and
// state, when given). Cards share one name, so `click` cannot tell them apart.
bool PressCard(engine::Engine& engine, const std::string& argument, std::string& error) {
    std::string formula = argument, state;
    if (auto at = argument.find('@'); at != std::string::npos) {
        formula = argument.substr(0, at);
        state = argument.substr(at + 1);
    }
    int stateId = state.empty() ? 0 : scenes::StateID(state);
    if (formula.empty() || (!state.empty() && stateId == 0)) {
        error = "expected: press FORMULA[@STATE] with a state of solid, liquid, gas, wax or glue";
        return false;
    }
    // The menu's own cards, not those of the quiz's rewards.
    auto* menu = engine.FindObjectOfType<lab::ElementListController>();
    auto* button = scenes::FindCardButton(engine, formula, stateId, menu ? menu->itemContainer.Get() : nullptr);
    if (!button) {
        error = "no card for " + argument + " in the menu (type its formula first)";
        return false;
    }
    if (button->Press()) return true;
    error = "the card for " + argument + " takes no input (is the menu open?)";
    return false;
}

// Components that reach for the bus while the engine tears the scene down
// get warned that it has gone; at exit that is no news to the player.
void QuietTeardown() { engine::Log::SetConsoleMinimum(engine::LogLevel::Error); }

} // namespace

int main(int argc, char** argv) {
    auto options = Parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    engine::Resources::ResolveDataFolder(argc, argv);
    // The log is the developer's: all of it in the state folder, only what
    // went wrong on the terminal.
    engine::Log::SetConsoleMinimum(options->verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    if (std::string logError; !engine::LogFile::Open(engine::LogFile::DefaultFolder() / "molarion.log", logError))
        engine::Log::Warning(logError);

    engine::Engine engine;
    // Each start draws differently (the rewards, the particles); tests fix the seed.
    engine::Random::InitState(options->seed ? *options->seed : std::random_device{}());
    engine.SetSettings(engine::SettingsStore::OpenFile(engine::SettingsStore::DefaultPath()));
    ui::SoundSetting::ApplyStored(engine); // silent from the first frame when the player turned sound off
    // Without its database the lab has nothing to show: a run without a
    // window fails, and the window says why in the log.
    const std::string loadFailure = scenes::LoadDatabase();
    if (!loadFailure.empty()) {
        if (options->headless) {
            std::fprintf(stderr, "molarion: %s\n", scenes::DatabaseFailure(loadFailure).c_str());
            return 3;
        }
        engine::Log::Error(scenes::DatabaseFailure(loadFailure));
        // The window shows it too, in place of a game that cannot be played.
        scenes::RegisterDataErrorScene(scenes::DatabaseFailure(loadFailure));
    }
    core::Mediator::Instance();
    ui::LanguageController::Instance(); // one language for the run, in every scene; English at start
    ui::NotificationPush::Instance(); // reminders when the player leaves the window

    std::optional<engine::Script> script;
    if (!options->script.empty()) {
        std::string error;
        script = engine::Script::Load(options->script, error);
        if (!script) {
            std::fprintf(stderr, "molarion: %s\n", error.c_str());
            return 2;
        }
        script->AddCommand("press", [&engine](const std::string& arg, std::string& err) {
            return PressCard(engine, arg, err);
        });
    }

    scenes::RegisterLabScene();
    scenes::RegisterAdsScene();
    scenes::RegisterQuizScene();
    scenes::RegisterLoadingScene();
    if (!engine::Engine::IsSceneRegistered(options->scene)) {
        std::fprintf(stderr, "molarion: no scene named '%s'\n", options->scene.c_str());
        return 2;
    }

    if (options->headless) {
        engine.LoadScene(options->scene);
        if (script) {
            int status = engine::RunScriptHeadless(engine, *script, options->frames);
            QuietTeardown();
            return status;
        }
        const int frames = options->frames >= 0 ? static_cast<int>(options->frames) : 120;
        engine::HeadlessRunner runner(engine);
        runner.Frames(frames);
        std::printf("Molarion: %s ran %d frames headless (%.2f s of game time).\n", options->scene.c_str(), frames,
                    engine.Time());
        QuietTeardown();
        return 0;
    }

    // The window first, so the scene is built for the real screen size.
    engine::sdl::FrontEnd frontEnd(engine);
    std::string error;
    engine::sdl::WindowOptions window;
    window.width = options->width;
    window.height = options->height;
    if (!frontEnd.Open(window, error)) {
        std::fprintf(stderr, "molarion: %s (no display? --headless runs without a window)\n", error.c_str());
        return 1;
    }
    engine.LoadScene(loadFailure.empty() ? options->scene : std::string(scenes::kDataErrorScene));
    engine::sdl::RunOptions run;
    run.script = script ? &*script : nullptr;
    run.frames = options->frames;
    int status = frontEnd.Run(run);
    QuietTeardown();
    return status;
}
