// molarion-remind: shows the game's reminders that are due while the game is
// closed. The systemd user timer the game leaves behind runs it at the
// reminders' times; it reads the game's notification store and shows each
// due reminder through the desktop's notification service, once (the game
// claims the same occurrences while it runs).
#include "services/Notifications.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    services::NotificationOptions options;
    options.systemctl.clear(); // only the game loads and unloads the timer
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc) {
            options.storePath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: molarion-remind [--store FILE]\n"
                        "  shows the reminders of FILE (default %s) that are due now\n",
                        services::DefaultNotificationStorePath().c_str());
            return 0;
        } else {
            std::fprintf(stderr, "molarion-remind: unknown argument '%s'\n", argv[i]);
            return 2;
        }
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
