#pragma once
// The local notification service as the tests set it up: its store and unit
// folder in a scratch folder, a clock the test moves, a systemctl that only
// writes down what it was asked, and a desktop that records what it shows.
#include "services/Notifications.h"
#include "support/Files.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace support {

struct RecordingNotifier : services::DesktopNotifier {
    std::vector<services::Notification> shown;
    std::vector<std::string> channels;
    bool Show(const services::NotificationChannel& channel, const services::Notification& n) override {
        shown.push_back(n);
        channels.push_back(channel.id);
        return true;
    }
};

inline services::TimePoint At(std::time_t t) { return std::chrono::system_clock::from_time_t(t); }

// `notifier` null: the desktop's own (libnotify).
inline services::NotificationOptions TestNotificationOptions(const std::filesystem::path& dir,
                                                             std::shared_ptr<std::time_t> now,
                                                             std::shared_ptr<services::DesktopNotifier> notifier) {
    services::NotificationOptions o;
    o.storePath = dir / "data" / "molarion" / "notifications.sqlite";
    o.unitFolder = dir / "units";
    // A path systemd must quote and escape; the program only has to be there.
    o.reminderProgram = dir / "molarion 100%" / "molarion-remind";
    WriteAll(o.reminderProgram, "#!/bin/sh\n");
    std::filesystem::path fake = dir / "systemctl";
    WriteAll(fake, "#!/bin/sh\necho \"$*\" >> '" + (dir / "systemctl.calls").string() + "'\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    o.systemctl = {fake.string(), "--user"};
    o.clock = [now] { return At(*now); };
    o.notifier = std::move(notifier);
    return o;
}

} // namespace support
