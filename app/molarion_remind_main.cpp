// molarion-remind: shows the game's reminders that are due while the game is
// closed. The systemd user timer the game leaves behind runs it at the
// reminders' times; it reads the game's notification store and shows each
// due reminder through the desktop's notification service, once (the game
// claims the same occurrences while it runs).
#include "engine/CommandLine.h"
#include "services/Notifications.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    engine::CommandLineProgram program;
    program.name = "molarion-remind";
    program.version = MOLARION_VERSION;
    program.usage = {"[--store FILE]"};
    program.summary = "Shows the game's daily reminders that are due now, through the desktop's notification\n"
                      "service, each once. The systemd user timer the game leaves behind runs it.";
    program.options = {{"--store", "FILE",
                        "the game's notification store (default\n"
                        "$XDG_DATA_HOME/molarion/notifications.sqlite)"}};
    program.statuses = {
        {0, "the due reminders were shown (perhaps none)"}, {1, "the store cannot be opened"}, {2, "a usage error"}};
    int status = 0;
    auto line = engine::ParseCommandLine(program, argc, argv, status);
    if (!line) return status;
    if (auto words = line->Words(); !words.empty())
        return engine::UsageError(program, "unexpected argument '" + words[0] + "'");
    services::NotificationOptions options;
    options.systemctl.clear(); // only the game loads and unloads the timer
    if (auto store = line->Value("--store")) {
        // A store named on the command line is the game's own: its folder is
        // there already. Only the game makes the folders of its store.
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(*store, ec).parent_path();
        if (ec || !std::filesystem::is_directory(folder, ec))
            return engine::UsageError(program, "--store wants a file in a folder that exists; '" + folder.string() +
                                                   "' is not one");
        options.storePath = *store;
    }
    std::string error;
    auto service = services::LocalNotificationService::Open(std::move(options), error);
    if (!service) {
        std::fprintf(stderr, "molarion-remind: %s\n", error.c_str());
        return 1;
    }
    int shown = service->DeliverDue();
    std::printf("molarion-remind: %d reminder%s shown\n", shown, shown == 1 ? "" : "s");
    return 0;
}
