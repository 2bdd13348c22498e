// The browser's notifier: a page has no desktop notification service, so a
// reminder that comes due is not shown, and the log says so once. The game
// asks for no reminders there at all: a closed page cannot post one.
#include "engine/Log.h"
#include "services/Notifications.h"

namespace services {

namespace {

class NoDesktopNotifier : public DesktopNotifier {
public:
    bool Show(const NotificationChannel&, const Notification& notification) override {
        if (!told_)
            engine::Log::Info("No notification service in the browser; '" + notification.title + "' is not shown");
        told_ = true;
        return false;
    }

private:
    bool told_ = false;
};

} // namespace

std::unique_ptr<DesktopNotifier> MakeLibnotifyNotifier() { return std::make_unique<NoDesktopNotifier>(); }

std::string RemindersUnavailable() { return "a page that has been closed cannot remind anyone"; }

} // namespace services
