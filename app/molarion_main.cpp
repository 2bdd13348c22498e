// The game in a window, from the front end (sign-in and the choice of mode). Scripts drive it as a player would
// (`--script FILE`, see engine/ui/Script.h); `--headless` runs it without a
// window for a number of frames.
#include "account/GameManager.h"
#include "app/DataOption.h"
#include "app/Icon.h"
#include "core/Mediator.h"
#include "engine/Accessibility.h"
#include "engine/CommandLine.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/LogFile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/ui/Script.h"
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
#include "ui/Speech.h"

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

engine::CommandLineProgram Program() {
    engine::CommandLineProgram p;
    p.name = "molarion";
    p.version = MOLARION_VERSION;
    p.usage = {"[--data DIR] [--scene NAME] [--script FILE] [--size WxH] [--headless] [--frames N] [--verbose]"};
    p.summary = "Molarion, the virtual chemistry lab and its quiz, in a window from the front end (sign-in\n"
                "and the choice of the lab or the quiz).";
    p.options = {
        app::DataOption(),
        {"--scene", "NAME",
         "the scene to start in (default \"Loading Scene\"; LabScene for the lab,\n"
         "QuizScene for the quiz, AdsScene for the house ads)"},
        {"--script", "FILE",
         "run the commands of FILE, one a line:\n"
         "  click NAME|LABEL | type TEXT | clear [FIELD] | key NAME | scroll NAME POSITION\n"
         "  wait SECONDS\n"
         "  press FORMULA[@STATE] | screenshot FILE.png | quit"},
        {"--size", "WxH", "the window's size in points (default 1280x720; 720x1280 is portrait)"},
        {"--headless", "", "no window: frames of 1/60 s (no screenshots)"},
        {"--frames", "N", "stop after N frames (headless without a script: 120)"},
        {"--seed", "N", "draw the game's random numbers from seed N (for tests; a fresh seed each\nstart without it)"},
        {"--verbose", "",
         "every log line on standard error, not only warnings and errors\n"
         "(all of them go to $XDG_STATE_HOME/molarion/molarion.log)"},
    };
    p.details = "Settings: the player's own in $XDG_CONFIG_HOME/molarion/settings.sqlite. A machine's\n"
                "defaults, lines of \"key = value\", in molarion/settings of $XDG_CONFIG_DIRS\n"
                "(/etc/xdg/molarion/settings); $MOLARION_CLOUD_SERVER and $MOLARION_SERVER_CA_FILE\n"
                "beat that file for cloud_server and serverCaFile, and the player's settings beat both.";
    p.statuses = {{0, "the game ended normally"},
                  {1, "no window could be opened"},
                  {2, "a usage error, or a script line that failed"},
                  {3, "the database failed to load (with --headless)"}};
    return p;
}

struct Options {
    std::string scene = account::kLoadingScene;
    std::string script;
    bool headless = false;
    bool verbose = false;
    long frames = -1;
    int width = 1280, height = 720;
    std::optional<uint32_t> seed;
};

std::optional<Options> Parse(const engine::CommandLineProgram& program, int argc, char** argv, int& status) {
    auto line = engine::ParseCommandLine(program, argc, argv, status);
    if (!line) return std::nullopt;
    status = engine::kUsageError;
    auto refuse = [&](const std::string& message) {
        engine::UsageError(program, message);
        return std::nullopt;
    };
    Options o;
    for (const auto& [name, text, hasValue] : line->arguments) {
        const char* v = text.c_str();
        if (name.empty()) {
            return refuse("unexpected argument '" + text + "'");
        } else if (name == "--scene") {
            o.scene = text;
        } else if (name == "--script") {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(text, ec))
                return refuse("--script wants a script file; '" + text + "' is " +
                              (std::filesystem::is_directory(text, ec) ? "a folder" : "not a file that can be read"));
            o.script = text;
        } else if (name == "--frames") {
            char* end = nullptr;
            errno = 0;
            o.frames = std::strtol(v, &end, 10);
            if (!*v || *end != '\0' || errno == ERANGE || o.frames < 0 || o.frames > INT_MAX)
                return refuse("--frames wants a whole number from 0 to " + std::to_string(INT_MAX) + " (got '" + text +
                              "')");
        } else if (name == "--seed") {
            char* end = nullptr;
            errno = 0;
            const unsigned long seed = std::strtoul(v, &end, 10);
            if (!*v || *v == '-' || *end != '\0' || errno == ERANGE || seed > UINT32_MAX)
                return refuse("--seed wants a whole number from 0 to " + std::to_string(UINT32_MAX) + " (got '" +
                              text + "')");
            o.seed = static_cast<uint32_t>(seed);
        } else if (name == "--size") {
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 320 || h < 320 || w > 8192 || h > 8192)
                return refuse("--size wants WIDTHxHEIGHT, each 320 to 8192 (got '" + text + "')");
            o.width = w;
            o.height = h;
        } else if (name == "--headless") {
            o.headless = true;
        } else if (name == "--verbose") {
            o.verbose = true;
        } // --data: read by Resources::ResolveDataFolder
    }
    status = 0;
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
    const engine::CommandLineProgram program = Program();
    int parseStatus = 0;
    auto options = Parse(program, argc, argv, parseStatus);
    if (!options) return parseStatus;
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
    // Spoken description goes to the desktop's speech service (connected only
    // once the player turns speech on), in a page to the browser's.
    ui::Speaker::SetOutput(services::OpenSpeechOutput());
    engine::Accessibility::ApplyStored(engine.Settings()); // the text size, focus ring and motion chosen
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
    ui::LanguageController::Instance(); // one language for the run, in every scene; the one chosen last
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
    window.appId = MOLARION_APP_ID; // the name of the game's .desktop file
    window.iconSize = 64;
    window.iconRgba = app::DrawIcon(window.iconSize);
    if (!frontEnd.Open(window, error)) {
        std::fprintf(stderr, "molarion: %s (no display? --headless runs without a window)\n", error.c_str());
        return 1;
    }
    engine.LoadScene(loadFailure.empty() ? options->scene : std::string(scenes::kDataErrorScene));
    engine::sdl::RunOptions run;
    run.script = script ? &*script : nullptr;
    run.frames = options->frames;
    run.onEnd = [](int) { QuietTeardown(); }; // in the browser, where Run returns before the frames
    int status = frontEnd.Run(run);
    QuietTeardown();
    return status;
}
